/*
 * Checks, byte for byte, what the exact mode writes for source lines in the script forms, and
 * where it parts from the table mode. The case tables go through StatementFor, which converts one
 * line and picks its statement out from behind the script's opening lines. Tests of whole scripts
 * look at the lines around the statements, the Jsp directive and its change to another encoding,
 * and the reverse of an earlier script. Cuts of long lines are checked against listed piece
 * lengths, then by running AppendEscaped beside PlainPiece, a slow model, over seeded random
 * lines. The tests share only constant data, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "conversion/characters.h"
#include "conversion/script_conversion.h"
#include "conversion/script_reverse.h"
#include "conversion/script_writer.h"

namespace tarnwick {
namespace {

using Lines = std::vector<std::string>;

// The form of the window's option with this number, 1 to 6.
const ScriptForm& Form(int number) {
    // The number is a position in ScriptForms(), so the kind column of the case tables depends on
    // the order of that list. The index is not checked: 0 would wrap to the largest size_t.
    return ScriptForms()[static_cast<std::size_t>(number - 1)];
}

// Where the first statement stands among a script's lines.
std::size_t FirstStatement(const Dialect& dialect) {
    // A script starts with the dialect's opening lines and then the lines that open a group, so
    // three of the first and two of the second put the first statement at index 5.
    return dialect.opening.size() + dialect.groupOpening.size();
}

// The one statement that a source line becomes.
std::string StatementFor(int kind, const std::string& line, Escaping mode,
                         LineEncoding encoding = LineEncoding::Utf8) {
    // The index must come from the dialect of the same mode that converted the line, since the
    // opening lines belong to the dialect. at() throws when the script is too short, which fails
    // the test instead of reading past the end.
    const Lines out = ConvertLines(Form(kind), {line}, mode, encoding);
    return out.at(FirstStatement(Form(kind).DialectFor(mode)));
}

// One source line, given without its line break, and the whole statement expected for it. The kind
// is a number for Form().
struct Case {
    const char* what;
    int kind;
    std::string source;
    std::string expected;
};

const Case kExactCases[] = {
    {"JavaScript: backslashes, quotes, closing tags of any case", 1, R"(a\"b\n </SCRIPT > </p>)",
     R"(document.write("a\\\"b\\n <\/SCRIPT > <\/p>\n");)"},
    {"JavaScript: comment openers and line separators", 1, "<!-- x --> \u2028\u2029",
     R"(document.write("<\!-- x --> \u2028\u2029\n");)"},
    {"JavaScript: dollar, at, percent pass", 1, "$x @y %> ?>",
     R"(document.write("$x @y %> ?>\n");)"},
    {"Asp: quotes doubled, line break written", 2, "say \"hi\"",
     R"(Response.Write "say ""hi""" & vbLf)"},
    {"Asp: block end and include opener cut in two", 2, "%> <!-- #include -->",
     R"(Response.Write "%" & "> <!-" & "- #include -->" & vbLf)"},
    {"Asp: backslashes pass", 2, R"(\"\)", R"(Response.Write "\""\" & vbLf)"},
    {"Php: backslash, quote, dollar", 3, R"(\n "$x" {$y} \)", R"(echo "\\n \"\$x\" {\$y} \\\n";)"},
    {"Php: at and block end pass", 3, "@x ?> %>", R"(echo "@x ?> %>\n";)"},
    {"Jsp: unicode escapes defused by doubling", 4, R"(\u0022)", R"(out.write("\\u0022\n");)"},
    {"Jsp: container quoting of the block end", 4, R"(a%>b "q" %\>)",
     R"(out.write("a%\>b \"q\" %\\>\n");)"},
    {"Perl: backslash, quote, dollar, at", 5, R"(user@example.com $x @x \ ")",
     R"(print "user\@example.com \$x \@x \\ \"\n";)"},
    {"vb.net: valid statement with its line break", 6, "say \"hi\"",
     R"(Response.Write ("say ""hi""" & vbLf))"},
    {"vb.net: curly and full-width quotes as character codes", 6, "\u201cq\u201d \uff02",
     R"(Response.Write ("" & ChrW(&H201C) & "q" & ChrW(&H201D) & " " & ChrW(&HFF02) & "" & vbLf))"},
    {"vb.net: line separators as character codes", 6, "a\u2028b\u2029\u0085",
     R"(Response.Write ("a" & ChrW(&H2028) & "b" & ChrW(&H2029) & "" & ChrW(&H85) & "" & vbLf))"},
    {"vb.net: block end and include opener cut in two", 6, "%><!--",
     R"(Response.Write ("%" & "><!-" & "-" & vbLf))"},
    {"empty line, JavaScript", 1, "", R"(document.write("\n");)"},
    {"empty line, Asp", 2, "", R"(Response.Write "" & vbLf)"},
    {"empty line, Php", 3, "", R"(echo "\n";)"},
    {"empty line, Jsp", 4, "", R"(out.write("\n");)"},
    {"empty line, Perl", 5, "", R"(print "\n";)"},
    {"empty line, vb.net", 6, "", R"(Response.Write ("" & vbLf))"},
    {"Chinese, tabs and blanks pass", 5, " \t\u4e2d\u6587 ", "print \" \t\u4e2d\u6587 \\n\";"},
    {"inserted text is not escaped again", 1, R"(\\")", R"(document.write("\\\\\"\n");)"},
};

// GoogleTest finds this overload through the argument's namespace and uses it to show the
// parameter of a failed test; without it the struct would print as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class ExactModeTest : public testing::TestWithParam<Case> {};

TEST_P(ExactModeTest, WritesTheLineExactly) {
    const Case& c = GetParam();
    EXPECT_EQ(StatementFor(c.kind, c.source, Escaping::Exact), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Forms, ExactModeTest, testing::ValuesIn(kExactCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // description cannot serve as one. The name follows the row's index:
                             // a row put in the middle renames those after it.
                             return "case" + std::to_string(info.index);
                         });

// 乗 is 0x81 0x5C and 丂 is 0x81 0x40 in GB18030; 中 is 0xD6 0xD0.
const Case kGb18030Cases[] = {
    {"Php: a backslash trail byte goes in as hex bytes", 3, "\x81\x5c\"",
     R"(echo "\x81\x5c\"\n";)"},
    {"Php: an at-sign trail byte is harmless", 3, "\x81\x40$", "echo \"\x81\x40\\$\\n\";"},
    {"Perl: both trail bytes go in as hex bytes", 5, "\x81\x5c\x81\x40@",
     R"(print "\x81\x5c\x81\x40\@\n";)"},
    {"JavaScript: a trail byte is part of its character", 1, "\x81\x5c\"\xd6\xd0",
     "document.write(\"\x81\x5c\\\"\xd6\xd0\\n\");"},
    {"Jsp: a trail byte is part of its character", 4, "\x81\x5c%>",
     "out.write(\"\x81\x5c%\\>\\n\");"},
    {"vb.net: curly quotes in their GB18030 bytes", 6, "\xa1\xb0q\xa1\xb1",
     R"(Response.Write ("" & ChrW(&H201C) & "q" & ChrW(&H201D) & "" & vbLf))"},
    {"JavaScript: U+2028 in its four GB18030 bytes", 1, "\x81\x36\xa6\x35",
     R"(document.write("\u2028\n");)"},
    {"a lone lead byte leaves the next byte to be escaped", 3, "\x81\"", "echo \"\x81\\\"\\n\";"},
};

// An instantiated table runs through every TEST_P of its class, so this table needs a class apart
// from ExactModeTest, which would read its bytes as UTF-8.
class ExactGb18030Test : public testing::TestWithParam<Case> {};

TEST_P(ExactGb18030Test, StepsOverCharactersWhole) {
    const Case& c = GetParam();
    // What counts is where a character starts. 0x81 0x5C is one character whose second byte Php
    // would read as a backslash, so it is written as the text \x81\x5c; 0x81 before a quote is no
    // character, because 0x22 cannot be a second byte, so the quote still gets its backslash.
    EXPECT_EQ(StatementFor(c.kind, c.source, Escaping::Exact, LineEncoding::Gb18030), c.expected)
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(Forms, ExactGb18030Test, testing::ValuesIn(kGb18030Cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(ExactMode, TableModeIgnoresTheEncoding) {
    // Two characters whose second bytes are a backslash and an at sign, next to a real quote and
    // dollar. Code that stepped by GB18030 characters would treat these bytes differently, so
    // equal output shows that the encoding plays no part in the table mode.
    const std::string line = "\x81\x5c\"\x81\x40$";
    for (const ScriptForm& form : ScriptForms()) {
        EXPECT_EQ(ConvertLines(form, {line}, Escaping::Table, LineEncoding::Gb18030),
                  ConvertLines(form, {line}))
            << form.name;
    }
}

TEST(ExactMode, KeepsTheOpeningAndClosingLinesAndOneStatementPerLine) {
    // The empty line in the middle must become a statement too, or the count below falls short by
    // one.
    const Lines source{"a", "", "b"};
    for (const ScriptForm& form : ScriptForms()) {
        const Dialect& exact = form.DialectFor(Escaping::Exact);
        const Lines out = ConvertLines(form, source, Escaping::Exact);
        // This has to be an ASSERT: the loop below indexes the output by the number of opening
        // lines and would read past the end of a script that is too short.
        ASSERT_EQ(out.size(), FirstStatement(exact) + source.size() + exact.groupClosing.size() +
                                  exact.closing.size());
        for (std::size_t i = 0; i < exact.opening.size(); ++i) {
            std::string opening(exact.opening[i]);
            // An opening line may hold the mark more than once, as the Jsp directive names its
            // charset twice. The search starts from the front again after a replacement, so it
            // ends only while the charset's name does not itself contain the mark.
            for (std::size_t mark; (mark = opening.find(kCharsetMark)) != std::string::npos;) {
                opening.replace(mark, kCharsetMark.size(), exact.charsets.utf8);
            }
            EXPECT_EQ(out[i], opening) << form.name;
        }
        // A dialect may have no closing lines, and back() on an empty list is undefined.
        if (!exact.closing.empty()) {
            EXPECT_EQ(out.back(), exact.closing.back()) << form.name;
        }
    }
}

TEST(ExactMode, ConvertTextAgreesWithConvertLines) {
    for (const ScriptForm& form : ScriptForms()) {
        std::string expected;
        for (const std::string& line :
             ConvertLines(form, {"<a href=\"$x\">\\", "", "%>"}, Escaping::Exact)) {
            expected += line + "\n";
        }
        // The loop above ends each line with a break, but such a dialect leaves the script's last
        // line without one, so the final "\n" is taken off again.
        if (form.DialectFor(Escaping::Exact).lastLineBare) {
            expected.pop_back();
        }
        // The text holds the same three lines, each ended by a line feed; the last of these ends
        // the third line and does not start a fourth, empty one.
        EXPECT_EQ(ConvertText(form, "<a href=\"$x\">\\\n\n%>\n", "\n", Escaping::Exact), expected)
            << form.name;
    }
}

// The container reads the script's bytes in the encoding the directive names and writes the
// response in it; Java's windows-1252 would turn five bytes into '?', ISO-8859-1 keeps every
// byte. The reverse passes over each of these directives, and those earlier versions wrote, as
// the frame; another page directive is the page's own.
TEST(ExactMode, TheJspDirectiveDeclaresTheScriptsEncoding) {
    const ScriptForm& jsp = *FormNamed("jsp");
    struct Declared {
        LineEncoding encoding;
        std::string_view charset;
    };
    for (const Declared& d :
         {Declared{LineEncoding::Utf8, "UTF-8"}, Declared{LineEncoding::Gb18030, "GB18030"},
          Declared{LineEncoding::Windows1252, "ISO-8859-1"}}) {
        const std::string directive = "<%@ page pageEncoding=\"" + std::string(d.charset) +
                                      "\" contentType=\"text/html; " +
                                      "charset=" + std::string(d.charset) +
                                      "\" trimDirectiveWhitespaces=\"true\" session=\"false\" %>";
        const std::string script = ConvertText(jsp, "a\n", "\r\n", Escaping::Exact, d.encoding);
        // The directive must be the script's very first line, so everything before the first CR LF
        // is compared.
        EXPECT_EQ(script.substr(0, script.find("\r\n")), directive) << d.charset;
        EXPECT_TRUE(IsFrameLine(jsp, directive)) << d.charset;
        // java.io.Writer belongs to Java itself and is a base class of JspWriter in both packages,
        // so the page can pass its out to this method under either.
        EXPECT_NE(script.find("static void write(java.io.Writer out)"), std::string::npos);
        // Either name ties the page to one generation of containers.
        EXPECT_EQ(script.find("javax."), std::string::npos);
        EXPECT_EQ(script.find("jakarta."), std::string::npos);
    }
    const std::string earlier =
        "<%@ page trimDirectiveWhitespaces=\"true\" %>\r\n<%!\r\n"
        "static final class TarnwickLines1 {\r\n"
        "static void write(javax.servlet.jsp.JspWriter out) throws java.io.IOException {\r\n"
        "out.print(\"a\\\"b\\n\");\r\n}\r\n}\r\n%>\r\n<%\r\nTarnwickLines1.write(out);\r\n%>\r\n";
    // The statement in this script reads out.print("a\"b\n"), so the reverse has to undo both
    // escapes and yield a, a quote, b and a line feed. The directive, the class around the method
    // and the call that runs it must leave nothing in the text.
    const ReversedText reversed = ReverseText(earlier, &jsp);
    EXPECT_FALSE(reversed.error.has_value());
    EXPECT_EQ(reversed.text, "a\"b\n");
    EXPECT_TRUE(IsFrameLine(jsp,
                            "<%@ page pageEncoding=\"GB18030\" contentType=\"text/html; "
                            "charset=GB18030\" trimDirectiveWhitespaces=\"true\" %>"));
    // Three near misses: a charset that the conversion does not write, two known charsets that
    // disagree, and the literal text {charset} where a name belongs.
    for (const std::string_view other :
         {"<%@ page pageEncoding=\"Shift_JIS\" contentType=\"text/html; charset=Shift_JIS\" "
          "trimDirectiveWhitespaces=\"true\" %>",
          "<%@ page pageEncoding=\"UTF-8\" contentType=\"text/html; charset=GB18030\" "
          "trimDirectiveWhitespaces=\"true\" %>",
          "<%@ page pageEncoding=\"{charset}\" contentType=\"text/html; charset={charset}\" "
          "trimDirectiveWhitespaces=\"true\" %>"}) {
        EXPECT_FALSE(IsFrameLine(jsp, other)) << other;
    }
}

// A script saved in another encoding than it was made for declares the one it is saved in.
TEST(ExactMode, TheJspDirectiveIsDeclaredAgainForAnotherEncoding) {
    const std::string utf8 =
        "<%@ page pageEncoding=\"UTF-8\" contentType=\"text/html; "
        "charset=UTF-8\" trimDirectiveWhitespaces=\"true\" session=\"false\" %>";
    const auto declaring = [](std::string_view name) {
        return "<%@ page pageEncoding=\"" + std::string(name) + "\" contentType=\"text/html; " +
               "charset=" + std::string(name) +
               "\" trimDirectiveWhitespaces=\"true\" session=\"false\" %>";
    };
    // The calls form a ring, from UTF-8 through GB18030, ISO-8859-1 and UTF-16 back to UTF-8, so
    // each declaration is tested both as input and as result. The second argument points to a
    // member of Charsets and picks the name to declare.
    EXPECT_EQ(Redeclared(utf8, &Charsets::gb18030), declaring("GB18030"));
    EXPECT_EQ(Redeclared(declaring("GB18030"), &Charsets::windows1252), declaring("ISO-8859-1"));
    EXPECT_EQ(Redeclared(declaring("ISO-8859-1"), &Charsets::utf16), declaring("UTF-16"));
    EXPECT_EQ(Redeclared(declaring("UTF-16"), &Charsets::utf8), utf8);
    for (const std::string_view other :
         {"<%", "<?php", "<%@ page pageEncoding=\"Shift_JIS\" %>", "", "echo \"a\";"}) {
        // nullopt says that the line is not one of the conversion's own directives, which a caller
        // can tell apart from a new line of text. An empty line and a page's own Shift_JIS
        // directive both count as such.
        EXPECT_EQ(Redeclared(other, &Charsets::utf8), std::nullopt) << other;
    }
}

// Java string constants are limited, so a long Jsp line becomes several statements on its line;
// the cut never falls inside an escape or a character.
struct Cut {
    // The pieces are counted in bytes of the source, not of the escaped output, and must add up to
    // the length of the line.
    const char* what;
    std::string line;
    std::vector<std::size_t> pieces;  // source bytes per statement
};

// One byte below the limit of 16000, so that the next unit falls on the edge. It must stand before
// kCuts, whose rows use it: objects in one source file are initialised in the order of their
// definitions.
const std::string kAs(15999, 'a');

// A unit that would pass 16000 moves whole to the next piece. After 15999 letters "%>" would end
// at 16001, so the pieces are 15999 and 2 + 100 = 102. A backslash there ends at exactly 16000 and
// stays, although it is written as two bytes. In the last row the escape ends at 15998 and the
// three-byte character would reach 16001, so it waits, giving 3 + 100 = 103.
const Cut kCuts[] = {
    {"exactly the limit stays whole", std::string(16000, 'a'), {16000}},
    {"one byte over makes two", std::string(16001, 'a'), {16000, 1}},
    {"long lines make several", std::string(40000, 'a'), {16000, 16000, 8000}},
    {"an escape is not cut", kAs + "%>" + std::string(100, 'b'), {15999, 102}},
    {"a character is not cut", kAs + "\u4e2d" + std::string(100, 'b'), {15999, 103}},
    {"a one-byte escape at the edge fits", kAs + "\\" + std::string(100, 'b'), {16000, 100}},
    {"a character cut just after an escape waits",
     std::string(15996, 'a') + "%>\u4e2d" + std::string(100, 'b'),
     {15998, 103}},
};

void PrintTo(const Cut& c, std::ostream* os) {
    *os << c.what;
}

class JspChunkTest : public testing::TestWithParam<Cut> {};

TEST_P(JspChunkTest, CutsBetweenWholeUnits) {
    const Cut& c = GetParam();
    std::string expected;
    std::size_t at = 0;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        // Only the last statement writes the line break; one in an earlier piece would split the
        // source line in the page.
        const bool last = i + 1 == c.pieces.size();
        const std::string piece = c.line.substr(at, c.pieces[i]);
        std::string escaped;
        // Backslashes are doubled before the block end is escaped. The other way round, the
        // backslash put into %\> would be doubled as well. Quotes are left as they are, so the
        // rows must not contain any.
        for (char ch : piece) {
            escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        }
        // Only the first block end in a piece is replaced, which is enough while no row has two in
        // the same piece.
        const std::size_t block = escaped.find("%>");
        if (block != std::string::npos) {
            escaped.replace(block, 2, "%\\>");
        }
        expected += "out.write(\"" + escaped + (last ? "\\n\");" : "\");");
        at += c.pieces[i];
    }
    EXPECT_EQ(StatementFor(4, c.line, Escaping::Exact), expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Lengths, JspChunkTest, testing::ValuesIn(kCuts),
                         [](const testing::TestParamInfo<Cut>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(ExactMode, OnlyAChunkedDialectCutsLongLines) {
    const std::string line(40000, 'a');
    for (const ScriptForm& form : ScriptForms()) {
        const Lines out = ConvertLines(form, {line}, Escaping::Exact);
        const Dialect& exact = form.DialectFor(Escaping::Exact);
        const std::string& statement = out.at(FirstStatement(exact));
        // When the line is whole, it starts at the statement's first 'a'. When it is cut, the
        // search for it gives npos and the two differ. This relies on no form having an 'a' in
        // front of its literal, as in document.write or echo.
        const bool whole = statement.find(line) == statement.find('a');
        EXPECT_EQ(whole, exact.chunkBytes == 0) << form.name;
    }
}

// What the table mode gets wrong, one case per form: the table stays as it is, the exact mode
// is the remedy.
struct Difference {
    const char* fault;
    int kind;
    std::string source;
    std::string table;
    std::string exact;
};

const Difference kDifferences[] = {
    {"the literal holds </script>, which ends the script element", 1, "</script>",
     R"(document.writeln("</script>");)", R"(document.write("<\/script>\n");)"},
    {"no line break is written, so lines run together", 2, "a", R"(Response.Write "a")",
     R"(Response.Write "a" & vbLf)"},
    {"$x interpolates a variable", 3, "$x", R"(echo "$x\n";)", R"(echo "\$x\n";)"},
    {"Java reads \\u0022 as a quote before lexing", 4, R"(\u0022)", R"(out.println("\u0022");)",
     R"(out.write("\\u0022\n");)"},
    {"@example interpolates an array", 5, "user@example.com", R"(print "user@example.com\n";)",
     R"(print "user\@example.com\n";)"},
    {"curly quotes end the string and ';' is not VB.NET", 6, "\u201cq\u201d",
     "Response.Write (\"\u201cq\u201d\");",
     R"(Response.Write ("" & ChrW(&H201C) & "q" & ChrW(&H201D) & "" & vbLf))"},
};

void PrintTo(const Difference& d, std::ostream* os) {
    *os << d.fault;
}

class TableModeFaultTest : public testing::TestWithParam<Difference> {};

TEST_P(TableModeFaultTest, ExactModeMendsIt) {
    const Difference& d = GetParam();
    // This holds the table's output exactly as it stands, so a change that improves the table mode
    // fails here just as one that breaks it would.
    EXPECT_EQ(StatementFor(d.kind, d.source, Escaping::Table), d.table) << d.fault;
    EXPECT_EQ(StatementFor(d.kind, d.source, Escaping::Exact), d.exact) << d.fault;
}

INSTANTIATE_TEST_SUITE_P(Forms, TableModeFaultTest, testing::ValuesIn(kDifferences),
                         [](const testing::TestParamInfo<Difference>& info) {
                             // The name comes from the form's number, and GoogleTest wants names
                             // to be unique, so the table can hold only one row per form.
                             return "kind" + std::to_string(info.param.kind);
                         });

// One byte is one character: bytes that would spell a UTF-8 curly quote or line separator are
// three Windows-1252 characters, and 0x93 and 0x94 are the curly quotes themselves.
TEST(ExactMode, StepsOverWindows1252ByteByByte) {
    struct Check {
        int kind;
        std::string source;
        std::string expected;
    };
    // The bytes are chosen to look like UTF-8. In the first row 0x93 and 0x94 become ChrW calls,
    // while 0xE2 0x80 0x9C passes as it is. In the others a lead byte such as 0xC3 stands right
    // before a dollar or a block end and must not swallow it, or the escape would be missed.
    for (const Check& c : {
             Check{
                 6, "\x93q\x94 \xe2\x80\x9c",
                 "Response.Write (\"\" & ChrW(&H201C) & \"q\" & ChrW(&H201D) & \" \xe2\x80\x9c\" & "
                 "vbLf)"},
             Check{1, "\xe2\x80\xa8</\\", "document.write(\"\xe2\x80\xa8<\\/\\\\\\n\");"},
             Check{5, "\xe9\\\xc3$@", "print \"\xe9\\\\\xc3\\$\\@\\n\";"},
             Check{4, "\xc3%>\xe9", "out.write(\"\xc3%\\>\xe9\\n\");"},
         }) {
        EXPECT_EQ(StatementFor(c.kind, c.source, Escaping::Exact, LineEncoding::Windows1252),
                  c.expected)
            << c.kind;
    }
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

// The piece a limit allows, unit by unit as the rule says: escapes first, otherwise the
// character a reader of the encoding sees; never past the limit but for a first unit alone.
std::size_t PlainPiece(const ScriptWriter& writer, LineEncoding encoding, std::string_view line,
                       std::size_t begin, std::size_t limit, std::string& out) {
    std::size_t at = begin;
    while (at < line.size()) {
        const Escape* match = nullptr;
        for (const Escape& escape : writer.Escapes()) {
            // The first escape that matches wins, so where one is the start of another, their
            // order in the writer's list decides.
            if (line.substr(at).starts_with(escape.from)) {
                match = &escape;
                break;
            }
        }
        const std::size_t length = match ? match->from.size() : CharacterLength(line, at, encoding);
        // The limit counts source bytes. The first unit is taken whatever its length: with a limit
        // of 1, a three-byte character still moves the position by 3. Without the test on begin
        // the piece would be empty and the caller's loop would never end.
        if (at > begin && at + length - begin > limit) {
            break;
        }
        out.append(match ? match->to : line.substr(at, length));
        at += length;
    }
    return at;
}

// Long lines are cut at the scanner's speed; the pieces must be those of the plain rule, with
// escapes, whole and malformed characters and stray continuation bytes around every cut.
TEST(ExactMode, ALimitedPieceEndsWhereThePlainRuleEndsIt) {
    // Neighbouring units may also join into new ones: "%" followed by ">" makes a block end, and a
    // lone 0x81 followed by a backslash makes one GB18030 character.
    static const std::string_view kUnits[] = {
        "a", "\\", "\"", "%>", "%", ">", "\xC2\x81", "\xC2\x9D", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
        "\x80", "\xBF", "\xE4\xB8", "\xF0\x9F", "\xC3",
        // GB18030: ASCII second bytes, four-byte characters and escapes, cut characters
        "\x81\x5C", "\x95\x22", "\x81\x30\x81\x31", "\x81\x30\x83\x39", "\x81\x30", "\x81", "5"};
    // The fixed seed makes a failure repeat. One generator serves all the forms and encodings in
    // turn, so adding a form or a round changes the lines drawn after it.
    std::mt19937 random(4);
    for (const ScriptForm& form : ScriptForms()) {
        for (const LineEncoding encoding :
             {LineEncoding::Utf8, LineEncoding::Windows1252, LineEncoding::Gb18030}) {
            const Dialect& dialect = form.DialectFor(Escaping::Exact);
            if (encoding == LineEncoding::Gb18030 && !dialect.gb18030TrailBytes.empty()) {
                continue;  // those write some characters in hex, which the plain rule leaves out
            }
            const ScriptWriter writer(dialect, "\r\n", encoding);
            for (int round = 0; round < 400; ++round) {
                std::string line;
                for (std::size_t i = random() % 30; i > 0; --i) {
                    line.append(kUnits[random() % std::size(kUnits)]);
                }
                // The units are at most four bytes long, so these limits fall below, on and above
                // the length of a single unit and also cut after several.
                for (std::size_t limit = 1; limit <= 12; ++limit) {
                    std::size_t begin = 0;
                    std::size_t plainBegin = 0;
                    // The loop ends because a call takes at least one unit. Both strings start
                    // empty for each piece, so a difference shows at the piece where it arises.
                    while (begin < line.size()) {
                        std::string fast, plain;
                        const std::size_t end = writer.AppendEscaped(line, begin, limit, fast);
                        const std::size_t plainEnd =
                            PlainPiece(writer, encoding, line, plainBegin, limit, plain);
                        // ASSERT leaves the test at the first difference, so the two positions
                        // never run on out of step.
                        ASSERT_EQ(end, plainEnd) << form.plainName << " " << limit << " "
                                                 << testing::PrintToString(line);
                        ASSERT_EQ(fast, plain) << form.plainName << " " << limit << " "
                                               << testing::PrintToString(line);
                        begin = end;
                        plainBegin = plainEnd;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick
