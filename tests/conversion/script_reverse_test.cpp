/*
 * Checks ReverseText, which turns a script of print statements back into the text it would write,
 * or refuses it with a line, column, kind and excerpt. Tables drive three parameterised suites:
 * scripts with known output, scripts refused at a line, and scripts refused at an exact place. In
 * the first two, InTags puts bare statements inside their form's tags, and LinesAdded corrects the
 * expected line for that; the third reads its scripts as they stand. The plain tests after them
 * cover nesting, excerpts, form recognition, encodings, line ends and the round trip through
 * ConvertLines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "conversion/script_conversion.h"
#include "conversion/script_reverse.h"
#include "support/reverse_fixtures.h"

namespace tarnwick {
namespace {

// Dereferences what FormNamed returns without a test, so the name must be one it knows. The
// reference is to the form object itself and not a copy, because the tests pass its address to
// ReverseText and compare it with the address in result.form.
const ScriptForm& Form(std::string_view name) {
    return *FormNamed(name);
}

// Ends every line with CR LF, the last one too. The round-trip tests count on this when they cut
// exactly two bytes for a form whose last line is bare.
std::string Script(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// Php, Asp, Jsp and VB.NET are templates: statements only count inside their tags. A fixture
// without tags gets them, on lines of their own, which write nothing.
std::string InTags(std::string_view form, const std::string& script) {
    // An opening tag alone is enough, since Php reads code up to the end of the file. The search
    // finds "<?" anywhere in the script, even inside a string, so a fixture that holds it must
    // bring its own tags.
    if (form == "php") {
        return script.find("<?") == std::string::npos ? "<?php\n" + script : script;
    }
    // These forms need a closing tag as well. The line break before "%>" comes after the script,
    // so it moves no line of the fixture; only the "<%" line does.
    if (form == "asp" || form == "jsp" || form == "vbnet") {
        return script.find("<%") == std::string::npos ? "<%\n" + script + "\n%>" : script;
    }
    // JavaScript and Perl scripts are programs from their first byte and pass through unchanged.
    return script;
}

std::size_t LinesAdded(std::string_view form, const std::string& script) {
    return InTags(form, script) == script ? 0 : 1;
}

// Scripts as people write them by hand, and what they write when they run.
const Written kHandWritten[] = {
    {"javascript", "document.write('it\\'s');", "it's"},
    {"javascript", "document.writeln(\"a\" + 'b' + `c`);", "abc\n"},
    {"javascript", "  document.write ( \"x\" ) ;  // a comment", "x"},
    {"javascript", R"(document.write("\x41\u0042\u{43}\104\0");)", std::string("ABCD\0", 5)},
    {"javascript", R"(document.write("\u{1F600}\uD83D\uDE00");)",
     "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
    {"javascript", R"(document.write("\8\q\/<\!--\'\"\\");)", "8q/<!--'\"\\"},
    {"javascript", R"(document.write("\101\1010\477\xe9");)", "AA0'7\xC3\xA9"},
    {"javascript", "document.write(\"a\", 'b'); document.write(\"c\")", "abc"},
    {"javascript", "document.write(`x\\0`);", std::string("x\0", 2)},
    {"javascript", "/* a */ document.write(\"a\") /* b\nc */ document.write(\"d\")", "ad"},
    {"javascript",
     "<script type=\"text/javascript\">\n<!--\ndocument.write(\"x\");\n-->\n</SCRIPT>", "x"},
    {"javascript", "document.write(\"a\\\u2028b\u2029\");", "ab\u2029"},
    {"asp", "Response.Write \"say \"\"hi\"\"\"", "say \"hi\""},
    {"asp", "response.write \"a\" & VBCRLF", "a\r\n"},
    {"asp", "Response.Write \"a\" & vbTab & Chr(65) & ChrW(&H4E2D) & ChrW(20013) + vbLf",
     "a\tA\u4e2d\u4e2d\n"},
    {"asp", "Response.Write \"x\" ' a comment\nRem another\n  ", "x"},
    {"asp", "Response.Write \"a\" : Response.Write(\"b\")", "ab"},
    {"asp", "Response.Write \"a\" : REM x\nRem y : Response.Write \"b\"\nREM z", "a"},
    {"vbnet", "<% Response.Write (\"a\"); Response.Write(\"b\"); %>", "ab"},
    {"asp", "<%@ Language=VBScript %>\n<% Response.Write \"x\" %>", "\nx"},
    {"asp", "Response.Write \"\\n$x \u201cq\u201d\"", "\\n$x \u201cq\u201d"},
    {"php", "echo 'it\\'s \\n';", "it's \\n"},
    {"php", R"(echo "a\tb\x41\101\u{4e2d}\$x\q\{";)", "a\tbAA\u4e2d$x\\q\\{"},
    {"php", R"(echo "\x4g\7\u12 \e\v";)", "\x04g\x07\\u12 \x1b\v"},
    {"php", "ECHO \"a\", \"b\" . PHP_EOL;", "ab\n"},
    {"php", "print(\"x\");", "x"},
    {"php", "echo \"price: $5, {x} $\";", "price: $5, {x} $"},
    {"php", "<?php\necho \"a\"; # a comment\n/* two\nlines */\n?>", "a"},
    {"php", "<?php echo \"x\" ?>", "x"},
    {"jsp", "out.print(\"a\" + \"b\");", "ab"},
    {"jsp", R"(out.println("\u0041\t\101 \uuu0042");)", "A\tA B\n"},
    {"jsp", R"(out.print("\\u0041 \u005c" \477");)", "\\u0041 \" '7"},
    {"jsp", R"(out.print("%\>");)", "%>"},
    {"jsp", "<%@ page contentType=\"text/html\" %>\n<% out.print(\"x\"); %>", "\nx"},
    {"jsp", "out.print(\"a\");out.print(\"b\");out.println(\"c\"); // end", "abc\n"},
    // As Tomcat 10.1 prints them: a unicode escape may give the escape's own backslash, and
    // trimming drops each piece of white space that Jasper's text ends before "<" or a tag,
    // before the directive too, with the attribute in any quoting and case.
    {"jsp", R"(out.print("\u005c\u005c\u005c\u0022");)", "\\\""},
    {"jsp", "<%-- c --%>\n<%@ page trimDirectiveWhitespaces=\"true\" %>\n<p>x</p>\n", "<p>x</p>\n"},
    {"jsp",
     "<%@ page trimDirectiveWhitespaces = \"TRUE\" %>\n  <p>x</p>  \n<% out.print(\"a\"); %>  \n "
     "\n<b>y\n",
     "<p>x</p>  \na<b>y\n"},
    {"jsp", "<%@page trimDirectiveWhitespaces='true'%>\n <\\% \n", "\n <% \n"},
    {"jsp", "<%@ page language=\"java\" contentType=\"text/html\" pageEncoding=\"UTF-8\" %>x", "x"},
    {"asp", "<%@ LANGUAGE = \"VBSCRIPT\" CODEPAGE = 65001 %><% Response.Write \"x\" %>", "x"},
    // VBScript's Option Explicit prints nothing; first in the page, after directives only.
    {"asp", "<%@ Language=\"VBScript\" %>\r\n<% Option Explicit %>\r\n<p>x</p>",
     "\r\n\r\n<p>x</p>"},
    {"asp", "<%\noption   EXPLICIT\nResponse.Write \"a\" %>", "a"},
    {"vbnet", "<%@ Page Language=\"VB\" Debug=\"true\" %><% Response.Write(\"a\") %>", "a"},
    {"perl", "print 'it\\'s $x @y\\n';", "it's $x @y\\n"},
    {"perl", R"(print "a\x41\x{42}\101\e\@\$\x\q";)", std::string("aABA\x1b@$\0q", 9)},
    {"perl", "print \"user@ example @\";", "user@ example @"},
    {"perl", "print \"a\", \"b\" . \"c\";", "abc"},
    {"perl", "#!/usr/bin/perl\nuse strict;\nuse warnings;\nprint(\"x\\n\");", "x\n"},
    {"vbnet", "Response.Write(\"a\" & vbCrLf)", "a\r\n"},
    {"vbnet", "Response.Write (\"q\"\"\");", "q\""},
    {"vbnet", "Response.Write(\"\" & ChrW(&H201C) & \"\")", "\u201c"},
};

// One fixture serves two instantiations below: the table above and the list that RealShapes()
// returns. A case in either must pass both readings, with the form named and with it guessed.
class HandWrittenTest : public testing::TestWithParam<Written> {};

// The expected texts follow each language's own escape rules. In JavaScript "\477" gives an
// apostrophe and a 7: three octal digits would pass 255, so only \47, which is 39, is taken.
// "\1010" gives "A0", because an octal escape ends after three digits.
TEST_P(HandWrittenTest, WritesWhatItsInterpreterWould) {
    const Written& c = GetParam();
    const std::string script = InTags(c.form, c.script);
    // With the form given, a failure here lies in the reading and not in the recognition, which
    // the second call adds.
    const ReversedText named = ReverseText(script, &Form(c.form));
    // The message dereferences the error, which is sound because it is built only when the
    // assertion fails, that is, when an error is there. Stopping here also keeps the text of a
    // refused script from being compared.
    ASSERT_FALSE(named.error) << "refused line " << named.error->line << ", column "
                              << named.error->column << ": " << named.error->excerpt;
    EXPECT_EQ(named.text, c.writes);
    // The form is recognised from the script itself, or reads it the same way.
    const ReversedText guessed = ReverseText(script);
    // This second reading gets no form, so the wrapped script must hold enough by itself for one
    // to be recognised. A case that reads well by name can still fail here.
    ASSERT_FALSE(guessed.error);
    // Only the text is compared; guessed.form is not looked at, so a case may be told as another
    // form that writes the same.
    EXPECT_EQ(guessed.text, c.writes);
}

// Many cases share a form, so the index makes each test name unique, as "javascript0" for the
// first. The index is the place in the table: a case put in the middle renames every case after
// it.
INSTANTIATE_TEST_SUITE_P(Forms, HandWrittenTest, testing::ValuesIn(kHandWritten),
                         [](const testing::TestParamInfo<Written>& info) {
                             return std::string(info.param.form) + std::to_string(info.index);
                         });

// The index starts again from 0 here, and the prefix RealShapes keeps these names apart from those
// under Forms.
INSTANTIATE_TEST_SUITE_P(RealShapes, HandWrittenTest, testing::ValuesIn(RealShapes()),
                         [](const testing::TestParamInfo<Written>& info) {
                             return std::string(info.param.form) + std::to_string(info.index);
                         });

// A script that must be refused, with only the line checked. Use RefusedAt where the column, the
// kind or the excerpt matters too.
struct Refused {
    const char* form;
    std::string script;
    // Counted from 1 in the script as written here, before InTags may put a line ahead of it.
    std::size_t line;
};

// GoogleTest finds this by the type's namespace, so it must stay beside Refused. Without it a
// failing case would be shown as raw bytes; PrintToString also makes line breaks and control
// characters visible.
void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.form << ": " << testing::PrintToString(c.script);
}

const Refused kRefused[] = {
    {"javascript", "document.write(\"ok\");\ndocument.write(\"Hello \" + name);", 2},
    {"javascript", "document.write(`a ${x}`);", 1},
    {"javascript", "document.write(foo(\"x\"));", 1},
    {"javascript", "document.write(\"open);", 1},
    {"javascript", "document.write(\"a\\", 1},
    {"javascript", "alert(\"x\");", 1},
    {"javascript", "document.write(\"\\x4\");", 1},
    {"javascript", "document.write(\"\\uD800\");", 1},
    {"javascript", "document.write(\"\\u{110000}\");", 1},
    // Inside a script element "</script>" ends it; in a file of its own it is text.
    {"javascript", "<script>\ndocument.write(\"</script>\");", 2},
    {"javascript", "document.write(\"a\") document.write(\"b\")", 1},
    // Two numbers joined are added, in JavaScript and Java; a number alone or after a text is
    // printed as its digits.
    {"javascript", "document.write(1 + 1);", 1},
    {"javascript", "var n = 1;\ndocument.write(\"a\", (n + 1));", 2},
    {"javascript", "var n = 1;\nn += 1;", 2},
    {"javascript", "document.write(9007199254740993);", 1},
    {"jsp", "<% int i = 0; %>\n<%= i+1 %>", 2},
    {"jsp", "int i = 0;\ni += 1;", 2},
    {"jsp", "out.print(2147483648);", 1},
    {"javascript", "document.write(`a`);\n/* open\n\n", 2},
    {"javascript", "document.write(\"\\1\", `\\1`);", 1},
    {"asp", "Response.Write \"a\" & name", 1},
    {"asp", "Response.Write Now()", 1},
    {"asp", "Response.Write \"a%>b\"", 1},
    {"asp", "Response.Write \"<!-- #include file=\"\"x.inc\"\" -->\"", 1},
    {"asp", "\n\nResponse.Write \"x", 3},
    {"asp", "Response.Write Chr(200)", 1},
    {"php", "echo \"Hello $name\";", 1},
    {"php", "echo \"{$a}\";", 1},
    {"php", "echo \"s{$/\";", 1},
    {"php", "echo \"${a}\";", 1},
    {"php", "echo \"\xe4$\xe4\";", 1},
    {"php", "echo strtoupper(\"x\");", 1},
    {"php", "echo \"x\"\necho \"y\";", 2},
    {"php", "echo \"\\400\";", 1},
    {"php", "echo \"\\u{}\";", 1},
    {"jsp", "out.print(\"a\" + x);", 1},
    {"jsp", "out.print(\"\\q\");", 1},
    {"jsp", "out.print(\"\\s\");", 1},  // Java 15's, newer than the container compiles for
    {"jsp", "out.print('c');", 1},
    {"jsp", "out.print(\"a%>b\");", 1},
    {"jsp", "out.print(\"a\")", 2},
    {"jsp", "out.print(\"\\u00\");", 1},
    {"jsp", "out.print(\"\\uD800\");", 1},
    {"jsp", "out.print(\"\\u005c\");", 1},
    {"perl", "print \"$x\";", 1},
    {"perl", "print \"a $ b\";", 1},
    {"perl", "print \"@list\";", 1},
    {"perl", "print \"user@example.com\";", 1},
    {"perl", "print \"a@'b\";", 1},
    {"perl", "print \"\\U upper\";", 1},
    {"perl", "print \"\\x{100}\";", 1},
    {"perl", "print \"\\400\";", 1},
    {"perl", "print uc(\"x\");", 1},
    {"vbnet", "Response.Write \"a\"", 1},
    {"vbnet", "Response.Write(\"\u201cx\")", 1},
    {"vbnet", "Response.Write(\"a\u2028b\")", 1},
};

class RefusedTest : public testing::TestWithParam<Refused> {};

// Runs each case with its form given, so a refusal cannot come from a form that was not
// recognised.
TEST_P(RefusedTest, NamesTheFirstLineThatIsNotALiteral) {
    const Refused& c = GetParam();
    const std::string script = InTags(c.form, c.script);
    const ReversedText result = ReverseText(script, &Form(c.form));
    // Must stop the test here, since the next line dereferences the error. The message shows what
    // was written by a script that should have been refused.
    ASSERT_TRUE(result.error) << testing::PrintToString(result.text);
    // The table counts lines in the bare fixture and ReverseText counts them in the wrapped one,
    // so the added line goes on the expected side.
    EXPECT_EQ(result.error->line, c.line + LinesAdded(c.form, c.script));
    EXPECT_TRUE(result.text.empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, RefusedTest, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<Refused>& info) {
                             return std::string(info.param.form) + std::to_string(info.index);
                         });

// Where the output stops being known, and what stands there.
struct RefusedAt {
    // Passed to Form, so it must be a known form's name; it also begins the test's name, which
    // allows letters, digits and underscores.
    const char* form;
    std::string script;
    // Counted from 1 in the script exactly as given, as no tags are added for this table.
    std::size_t line;
    // Counted from 1, in characters and not bytes. In "echo '<p>' . date('Y')" the call starts at
    // 14, after four letters, a blank, five characters of string, a blank, the dot and a blank.
    // The asp case with a byte order mark expects 5 and not 4: its three bytes count as one
    // column.
    std::size_t column;
    // Tells apart refusals that look alike. Option Explicit after other text is WouldNotRun, while
    // the word On after it is NotLiteral, since the statement itself was accepted.
    RefusalKind kind;
    // Starts at the refused place. It is either the construct alone, as "date('Y')", or the rest
    // of the line without its trailing blanks, as "x = \"b\";".
    std::string excerpt;
};

// Needed beside the one for Refused because GoogleTest picks the printer by type; it shows the
// form and the script, and the failed checks show the rest.
void PrintTo(const RefusedAt& c, std::ostream* os) {
    *os << c.form << ": " << testing::PrintToString(c.script);
}

// Two long cases pin limits. Each "$a .= $a; " takes ten characters and doubles the text, so
// column 307, which is 7 + 30 * 10, is the right side of the 31st: $a has by then grown from one
// byte to 2^30. In the last case "document.write(" takes 15 columns, so column 272 is the 257th of
// the 300 parentheses and 256 are accepted. Its excerpt is the 44 parentheses left, the three
// characters of "a" in quotes and 33 closing ones, 80 in all.
const RefusedAt kRefusedAt[] = {
    {"php", "<h1>\n<?php\n\necho '<p>' . date('Y') . '</p>';", 4, 14, RefusalKind::NotLiteral,
     "date('Y')"},
    {"php", "<?php\necho ('a', 'b');", 2, 10, RefusalKind::NotLiteral, ", 'b');"},
    {"php", "<?php\n#[x]\necho 'a';", 2, 1, RefusalKind::NotLiteral, "#[x]"},
    {"php", "<?xml version=\"1.0\"?>\n<?php echo 'a';", 1, 1, RefusalKind::NotLiteral,
     "<?xml version=\"1.0\"?>"},
    {"php", "<?php\necho <<<EOT\n  $x\nEOT;\n", 3, 3, RefusalKind::NotLiteral, "$x"},
    {"php", "<?php\necho \"a", 2, 6, RefusalKind::UnterminatedString, "\"a"},
    {"php", "<?php\n  /* x", 2, 3, RefusalKind::UnclosedComment, "/* x"},
    {"php", "<?php\necho \"\\u{110000}\";", 2, 7, RefusalKind::NoSuchCharacter, "\\u{110000}"},
    {"javascript", "document.write(`\\01`);", 1, 17, RefusalKind::BadEscape, "\\01"},
    {"javascript", "document.write(\"a\"); --> x", 1, 22, RefusalKind::NotLiteral, "--> x"},
    {"javascript", "'<b>'+\n'x</b>'", 1, 1, RefusalKind::NotLiteral, "'<b>'"},
    {"javascript", "var html = \"a\";\nhtml = html + b;\ndocument.write(html);", 2, 15,
     RefusalKind::NotLiteral, "b"},
    // A variable read into another must be known there, and a declaration's own name on its
    // right is another variable, or none yet.
    {"php", "<?php\n$h = \"<p>$t</p>\";\necho $h;", 2, 10, RefusalKind::NotLiteral, "$t"},
    {"perl", "my $t = \"a\";\nmy $t = $t . \"b\";\nprint $t;", 2, 9, RefusalKind::NotLiteral, "$t"},
    {"javascript", "var h = h + \"x\";", 1, 9, RefusalKind::NotLiteral, "h"},
    {"jsp", "<% String h = h + \"x\"; %>", 1, 15, RefusalKind::NotLiteral, "h"},
    {"php",
     "<?php\n$a = \"a\";\n$a .= $a; $a .= $a; $a .= $a; $a .= $a; $a .= $a; $a .= $a;"
     " $a .= $a; $a .= $a; $a .= $a; $a .= $a; $a .= $a; $a .= $a; $a .= $a; $a .= $a; $a .= $a;"
     " $a .= $a; $a .= $a; $a .= $a; $a .= $a; $a .= $a; $a .= $a; $a .= $a; $a .= $a; $a .= $a;"
     " $a .= $a; $a .= $a; $a .= $a; $a .= $a; $a .= $a; $a .= $a; $a .= $a;",
     3, 307, RefusalKind::TooDeep, "$a;"},
    // Perl takes a blank before a quoted heredoc marker only, and a backslash before a name.
    {"perl", "print << E;\na\nE\n", 1, 7, RefusalKind::NotLiteral, "<< E;"},
    {"perl", "print <<\\ E;\na\nE\n", 1, 7, RefusalKind::NotLiteral, "<<\\ E;"},
    {"perl", "print << `E`;\nls\nE\n", 1, 7, RefusalKind::NotLiteral, "<< `E`;"},
    {"perl", "print \"a\",,\"b\";", 1, 11, RefusalKind::NotLiteral, ",\"b\";"},
    // Perl reads on after a name into an element, a dereference or a package's name.
    {"perl", "my $t = 'x';\nprint \"$t[0]\";", 2, 8, RefusalKind::NotModelled, "$t[0]\";"},
    {"perl", "my $t = 'x';\nprint \"$t's\";", 2, 8, RefusalKind::NotModelled, "$t's\";"},
    {"perl", "my $t = 'x';\nprint \"$t::a\";", 2, 8, RefusalKind::NotModelled, "$t::a\";"},
    {"perl", "my $t = 'x';\nprint \"$t->{a}\";", 2, 8, RefusalKind::NotModelled, "$t->{a}\";"},
    {"perl", "my $t = 'x';\nprint \"$tt\";", 2, 8, RefusalKind::NotLiteral, "$tt"},
    // Java's types: out.write of an int writes a character, and each declaration takes its own.
    {"jsp", "<% int i = 65; out.write(i); %>", 1, 26, RefusalKind::NotModelled, "i); %>"},
    {"jsp", "<% String s = 1; %>", 1, 15, RefusalKind::WouldNotRun, "1; %>"},
    {"jsp", "<% int i = \"1\"; %>", 1, 12, RefusalKind::WouldNotRun, "\"1\"; %>"},
    {"perl", "print 18446744073709551616;", 1, 7, RefusalKind::NotLiteral, "18446744073709551616"},
    // "-->" starts a comment only where a line does, or after a block comment that holds one.
    {"javascript", "document.write(\"a\",\n\"b\" --> c\n);", 2, 5, RefusalKind::NotLiteral,
     "--> c"},
    {"javascript", "document.write(\"a\"); /* x */ --> c", 1, 30, RefusalKind::NotLiteral, "--> c"},
    {"javascript", "document.write(document.title);", 1, 16, RefusalKind::NotLiteral,
     "document.title"},
    {"jsp", "<%! int x; %>", 1, 1, RefusalKind::NotLiteral, "<%! int x; %>"},
    {"jsp", "<p>${x}</p>", 1, 4, RefusalKind::NotLiteral, "${x}"},
    {"jsp", "<p>\n<% out.print(\"a\"); ", 2, 1, RefusalKind::UnclosedComment,
     "<% out.print(\"a\");"},
    {"jsp", "<% \n<% \n%>\n", 2, 1, RefusalKind::NotLiteral, "<%"},
    {"asp", "<!--#include file=\"x.inc\"-->", 1, 1, RefusalKind::NotLiteral,
     "<!--#include file=\"x.inc\"-->"},
    {"asp", "<p><% Option Explicit %>", 1, 7, RefusalKind::WouldNotRun, "Option Explicit %>"},
    {"asp", "<% %><% Option Explicit %>", 1, 9, RefusalKind::WouldNotRun, "Option Explicit %>"},
    {"asp", "\xef\xbb\xbf<% Option Explicit %>", 1, 5, RefusalKind::NotModelled,
     "Option Explicit %>"},
    {"asp", "<% Option Explicit On %>", 1, 20, RefusalKind::NotLiteral, "On"},
    {"vbnet", "<% Option Explicit %>", 1, 4, RefusalKind::NotLiteral, "Option"},
    {"perl", "#!/usr/bin/perl -n\nprint \"a\";", 1, 17, RefusalKind::NotModelled, "-n"},
    {"perl", "#!/usr/bin/perl -wT\nprint \"a\";", 1, 17, RefusalKind::NotModelled, "-wT"},
    {"perl", "print <<END;\n$x\nEND\n", 2, 1, RefusalKind::NotLiteral, "$x"},
    {"perl", "print $x;", 1, 7, RefusalKind::NotLiteral, "$x"},
    {"perl", "my $h = \"a\";\nprint $h;\n$h .= uc(\"b\");", 3, 7, RefusalKind::NotLiteral,
     "uc(\"b\")"},
    // Server constructs that run code the reverse does not read.
    {"asp", "<p>\n<script language=\"vbscript\" runat=\"server\">", 2, 1, RefusalKind::NotModelled,
     "<script language=\"vbscript\" runat=\"server\">"},
    {"asp", "<SCRIPT RUNAT = Server>", 1, 1, RefusalKind::NotModelled, "<SCRIPT RUNAT = Server>"},
    {"asp", "<%@ Language=\"JScript\" %>", 1, 1, RefusalKind::NotModelled,
     "<%@ Language=\"JScript\" %>"},
    {"vbnet", "<%@ Page Language=\"C#\" %>", 1, 1, RefusalKind::NotModelled,
     "<%@ Page Language=\"C#\" %>"},
    {"vbnet", "<%@ Page Language=\"VB\" Inherits=\"X\" %>", 1, 1, RefusalKind::NotModelled,
     "<%@ Page Language=\"VB\" Inherits=\"X\" %>"},
    {"vbnet", "<%@ WebHandler Language=\"VB\" Class=\"H\" %>", 1, 1, RefusalKind::NotModelled,
     "<%@ WebHandler Language=\"VB\" Class=\"H\" %>"},
    {"vbnet", "<%@ Import Namespace=\"System.IO\" %>", 1, 1, RefusalKind::NotModelled,
     "<%@ Import Namespace=\"System.IO\" %>"},
    {"vbnet", "<p><form id=\"f\" runat=\"server\">", 1, 4, RefusalKind::NotModelled,
     "<form id=\"f\" runat=\"server\">"},
    {"vbnet", "<p><%# Eval(\"x\") %>", 1, 4, RefusalKind::NotLiteral, "<%# Eval(\"x\") %>"},
    {"vbnet", "<p><%: x %>", 1, 4, RefusalKind::NotLiteral, "<%: x %>"},
    {"vbnet", "<p><%$ AppSettings:x %>", 1, 4, RefusalKind::NotLiteral, "<%$ AppSettings:x %>"},
    {"jsp", "<%@ taglib prefix=\"t\" tagdir=\"/WEB-INF/tags\" %>", 1, 1, RefusalKind::NotModelled,
     "<%@ taglib prefix=\"t\" tagdir=\"/WEB-INF/tags\" %>"},
    {"jsp", "<p>\n<%@ include file=\"a.jspf\" %>", 2, 1, RefusalKind::NotModelled,
     "<%@ include file=\"a.jspf\" %>"},
    {"jsp", "<%@ page extends=\"x.Y\" %>", 1, 1, RefusalKind::NotModelled,
     "<%@ page extends=\"x.Y\" %>"},
    {"jsp", "<%@ page trimDirectiveWhitespaces=\"yes\" %>", 1, 1, RefusalKind::NotModelled,
     "<%@ page trimDirectiveWhitespaces=\"yes\" %>"},
    {"jsp", "<p><jsp:include page=\"a.jsp\"/>", 1, 4, RefusalKind::NotLiteral,
     "<jsp:include page=\"a.jsp\"/>"},
    // Scripts that would not run.
    {"jsp", "<%\nx = \"a\";", 2, 1, RefusalKind::WouldNotRun, "x = \"a\";"},
    {"jsp", "<%\nString x = \"a\";\nString x = \"b\";", 3, 8, RefusalKind::WouldNotRun,
     "x = \"b\";"},
    {"jsp", "<%\nout.print();", 2, 11, RefusalKind::WouldNotRun, ");"},
    {"vbnet", "<%\nResponse.Write()", 2, 16, RefusalKind::WouldNotRun, ")"},
    {"javascript", "const html = \"a\";\nhtml += \"b\";", 2, 1, RefusalKind::WouldNotRun,
     "html += \"b\";"},
    {"perl", "use strict;\n$x = \"a\";", 2, 1, RefusalKind::WouldNotRun, "$x = \"a\";"},
    {"perl", "use utf8;\nprint \"caf\xc3\xa9\";", 1, 1, RefusalKind::NotModelled, "use utf8;"},
    {"perl", "#!/bin/sh\nprint \"a\";", 1, 1, RefusalKind::NotModelled, "#!/bin/sh"},
    // These turn on strict or fatal warnings, or set layers, in the file that uses them.
    {"perl", "use Modern::Perl;\n$x = \"a\";", 1, 1, RefusalKind::NotModelled, "use Modern::Perl;"},
    {"perl", "use utf8::all;\nprint \"a\";", 1, 1, RefusalKind::NotModelled, "use utf8::all;"},
    // VBScript has no semicolon, and a REM after a statement needs the colon first; the page's
    // one @ directive stands first (no IIS here: the rules as VBScript and ASP give them).
    {"asp", "<%\nresponse.write \"Hello World\" ;\n%>", 2, 30, RefusalKind::WouldNotRun, ";"},
    {"asp", "<% Response.Write(\"x\"); %>", 1, 23, RefusalKind::WouldNotRun, "; %>"},
    {"asp", "<% Response.Write \"a\" REM x %>", 1, 23, RefusalKind::WouldNotRun, "REM x %>"},
    {"asp", "<% Response.Write \"a\" & rem %>", 1, 25, RefusalKind::WouldNotRun, "rem %>"},
    {"asp", "x<%@ Language=\"VBScript\" %>", 1, 2, RefusalKind::WouldNotRun,
     "<%@ Language=\"VBScript\" %>"},
    {"asp", "<%@ Language=\"VBScript\" %>\n<%@ CodePage=65001 %>x", 2, 1, RefusalKind::WouldNotRun,
     "<%@ CodePage=65001 %>x"},
    // Names the engine keeps for itself.
    {"javascript", "var x = \"a\";\nvar top = \"b\";", 2, 5, RefusalKind::NotModelledInBrowser,
     "top = \"b\";"},
    {"javascript", "undefined = \"b\";", 1, 1, RefusalKind::NotModelledInBrowser,
     "undefined = \"b\";"},
    {"javascript", "const window = \"b\";", 1, 7, RefusalKind::WouldNotRun, "window = \"b\";"},
    {"perl", "use English;\n$ORS = \"!\";", 2, 1, RefusalKind::NotModelled, "$ORS = \"!\";"},
    {"perl", "our $OFS = \"-\";\nuse English qw(-no_match_vars);", 1, 5, RefusalKind::NotModelled,
     "$OFS = \"-\";"},
    // After "<!--", "<script" keeps the element open past its "</script>" line.
    {"javascript", "<script>\ndocument.write(\"<!--<script>\");\n</script>", 2, 21,
     RefusalKind::NotModelledInBrowser, "<script>\");"},
    {"javascript", "<script>\n// <!--\n// <SCRIPT>\n</script>", 3, 4,
     RefusalKind::NotModelledInBrowser, "<SCRIPT>"},
    // A page of script elements: each one closed, run as a classic script, and nothing outside.
    {"javascript", "<script>\ndocument.write(\"a\");", 1, 1, RefusalKind::UnclosedComment,
     "<script>"},
    {"javascript", "<script>\n<script>\ndocument.write(\"a\");\n</script>", 2, 1,
     RefusalKind::WouldNotRun, "<script>"},
    {"javascript", "<script>\ndocument.write(\"a\");\n</script>\n\n<p>x</p>\n", 5, 1,
     RefusalKind::NotModelledInBrowser, "<p>x</p>"},
    {"javascript", "<script>\n</script>\n</script>", 3, 1, RefusalKind::WouldNotRun, "</script>"},
    {"javascript", "<script defer type=\"text/template\">\n</script>", 1, 15,
     RefusalKind::NotModelledInBrowser, "type=\"text/template\">"},
    {"javascript", "<script src=\"a.js\"></script>", 1, 1, RefusalKind::NotLiteral,
     "<script src=\"a.js\">"},
    {"javascript", "<script for=\"window\" event=\"unload\">\n</script>", 1, 9,
     RefusalKind::NotModelledInBrowser, "for=\"window\" event=\"unload\">"},
    {"javascript", "<script type=\"text&#47;javascript\">\n</script>", 1, 9,
     RefusalKind::NotModelledInBrowser, "type=\"text&#47;javascript\">"},
    {"javascript", "// x\n<script>\ndocument.write(\"a\");\n</script>", 2, 1,
     RefusalKind::MarkupInProgram, "<script>"},
    // Perl: use VERSION turns strict on from 5.11; fatal warnings make a warning an error.
    {"perl", "use v5.12;\n$x = \"a\";", 2, 1, RefusalKind::WouldNotRun, "$x = \"a\";"},
    {"perl", "use v5.12;\nuse v5.10;", 2, 1, RefusalKind::NotModelled, "use v5.10;"},
    {"perl", "use v5.40;", 1, 1, RefusalKind::NotModelled, "use v5.40;"},
    {"perl", "no 5.012;", 1, 1, RefusalKind::NotModelled, "no 5.012;"},
    {"perl", "use warnings FATAL => 'all';\nprint \"a\\qb\";", 2, 9, RefusalKind::WouldNotRun,
     "\\qb\";"},
    {"javascript",
     "document.write(" + std::string(300, '(') + "\"a\"" + std::string(300, ')') + ")", 1, 272,
     RefusalKind::TooDeep, std::string(44, '(') + "\"a\"" + std::string(33, ')')},
};

class RefusedAtTest : public testing::TestWithParam<RefusedAt> {};

// Checks all four parts of the error, so a change that moves a refusal by one character, or gives
// it another reason, shows up here.
TEST_P(RefusedAtTest, NamesTheLineColumnAndConstruct) {
    const RefusedAt& c = GetParam();
    // The script is read without InTags, since wrapping would move the lines. Cases of template
    // forms therefore carry their own opening tag, and some leave out the closing one.
    const ReversedText result = ReverseText(c.script, &Form(c.form));
    // Everything below reads through the error, so the test has to end here when there is none.
    ASSERT_TRUE(result.error) << testing::PrintToString(result.text);
    EXPECT_EQ(result.error->line, c.line);
    EXPECT_EQ(result.error->column, c.column);
    EXPECT_EQ(result.error->kind, c.kind);
    // An exact comparison, so it also fixes where an excerpt ends, not only where it starts.
    EXPECT_EQ(result.error->excerpt, c.excerpt);
}

INSTANTIATE_TEST_SUITE_P(Forms, RefusedAtTest, testing::ValuesIn(kRefusedAt),
                         [](const testing::TestParamInfo<RefusedAt>& info) {
                             return std::string(info.param.form) + std::to_string(info.index);
                         });

// A variable read into one read into another... nests, and is refused past a depth, at a
// variable; "$h = $h . ..." adds to $h and does not nest, however often it stands.
TEST(ScriptReverse, AChainOfVariablesIsRefusedWhereItNestsTooDeeply) {
    // Every link only copies the one before, so the text stays a single "a" however long the chain
    // grows. A refusal can then come only from the depth of the reads and not from the length of
    // the text.
    std::string chain = "<?php\n$v0 = 'a';\n";
    // Starts from an empty string, so the final length equals the number of appends.
    std::string same = "<?php\n$v = '';\n";
    // Both scripts get the same 300 statements, so the only difference is whether a line reads
    // another variable or adds to its own. The first round writes "$v1 = $v0;" and the last "$v300
    // = $v299;".
    for (int i = 1; i <= 300; ++i) {
        chain += "$v" + std::to_string(i) + " = $v" + std::to_string(i - 1) + ";\n";
        same += "$v = $v . 'a';\n";
    }
    // The echo asks for the end of the chain, though the test leaves open whether the refusal
    // falls there or at an earlier assignment.
    const ReversedText chained = ReverseText(chain + "echo $v300;", &Form("php"));
    ASSERT_TRUE(chained.error);
    EXPECT_EQ(chained.error->kind, RefusalKind::TooDeep);
    // Pins only that the refusal stands at a variable and not which one, so the depth limit can
    // change without breaking this test.
    EXPECT_TRUE(chained.error->excerpt.starts_with("$v")) << chained.error->excerpt;
    // All 300 appends must arrive: a limit that counted statements instead of nesting would give
    // an empty text here.
    EXPECT_EQ(ReverseText(same + "echo $v;", &Form("php")).text, std::string(300, 'a'));
}

// The first half places a short construct far along a long line; the second has a construct too
// long to be shown whole.
TEST(ScriptReverse, TheExcerptIsTheLineTrimmedAndCutAtACharacter) {
    // The x's and y's make the line longer than an excerpt may be, with characters of three bytes
    // between them, so counting by bytes and counting by characters give different columns.
    const std::string line = "  echo \"" + std::string(30, 'x') + "\u4e2d\u4e2d\u4e2d" +
                             std::string(60, 'y') + " $name\";  ";
    // No form is given, so the opening tag has to tell it.
    const ReversedText result = ReverseText("<?php\n" + line, nullptr);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->line, 2u);
    // Columns count characters: the three Chinese ones are nine bytes.
    EXPECT_EQ(result.error->column, 2u + 6u + 30u + 3u + 60u + 2u);
    // Only the variable is shown, without the quote, semicolon and blanks after it.
    EXPECT_EQ(result.error->excerpt, "$name");
    // The line is long but the excerpt is whole, so the flag must follow the excerpt's length and
    // not the line's.
    EXPECT_FALSE(result.error->cut);

    // From the function's name on, this is 113 bytes: 12 up to and with the quote, 30 x's, nine
    // bytes of Chinese, 60 y's and the two closing characters.
    const std::string call = "echo strtoupper(\"" + std::string(30, 'x') + "\u4e2d\u4e2d\u4e2d" +
                             std::string(60, 'y') + "\");";
    const ReversedText cut = ReverseText("<?php\r\n\r" + call, nullptr);
    ASSERT_TRUE(cut.error);
    EXPECT_EQ(cut.error->line, 3u);
    // The refusal is at the function's name, after "echo" and a blank, not at its argument.
    EXPECT_EQ(cut.error->column, 6u);
    EXPECT_TRUE(cut.error->cut);
    // The limit is in bytes. Cut at 80, the excerpt keeps 12 + 30 + 9 bytes and 29 of the y's.
    EXPECT_LE(cut.error->excerpt.size(), 80u);
    // Takes the five characters of "echo " off the front, so the excerpt must be the script's own
    // text from the refused place, with no mark added for the cut.
    EXPECT_TRUE(call.substr(5).starts_with(cut.error->excerpt));
    // The cut has to fall after the Chinese characters and among the y's, so an excerpt that stops
    // much too early fails as well.
    EXPECT_EQ(cut.error->excerpt.back(), 'y');
}

// Recognition and reading are tested together: each script goes in without a form, must be
// accepted, and must name the form that was used.
TEST(ScriptReverse, RecognisesTheFormFromTheStatements) {
    const struct {
        std::string script;
        // Turned into an object by Form and compared by address, so result.form has to point at
        // the shared form and not at a copy.
        const char* form;
    } cases[] = {
        {"<?php\nprint \"x\";\n?>", "php"},
        {"\n# a comment\nprint \"x\\n\";", "perl"},
        {"<%\n' a comment\nResponse.Write \"x\"\n%>", "asp"},
        {"<%\nResponse.Write (\"x\");\n%>", "vbnet"},
        {"<%\n// a comment\nout.println(\"x\");\n%>", "jsp"},
        {"<script language=\"JavaScript\">\n<!--\n//-->\n</script>", "javascript"},
        {"<?php\n/* a\n comment */\n  echo \"x\";", "php"},
        {"<%\nresponse.write(\"a\")\nresponse.write \"b\"\n%>", "asp"},
        {"#!/usr/bin/perl -w\nprint <<END;\nx\nEND\n", "perl"},
        {"<html>\n<?= \"x\" ?>\n</html>\n", "php"},
        {"<p>\n<?\necho \"hi\\n\";\n?>", "php"},
        {"<%@ Language=\"VBScript\" %>\n<% Response.Write(\"a\") %>", "asp"},
        {"binmode STDOUT;\nprint \"a\";", "perl"},
    };
    // Several cases differ by one sign only. Parentheses and a semicolon after Response.Write give
    // vbnet, but one later statement without parentheses makes the script asp, and so does a
    // VBScript directive.
    for (const auto& c : cases) {
        const ReversedText result = ReverseText(c.script);
        // The script is the message because the loop has no test names; the expectation does not
        // stop the others from running.
        EXPECT_FALSE(result.error) << c.script;
        EXPECT_EQ(result.form, &Form(c.form)) << c.script;
    }
    // A "<%" tag with nothing in it fits every form that uses such tags; the choice falls on asp.
    EXPECT_EQ(ReverseText("<%\n%>\n").form, &Form("asp"));
    const ReversedText unknown = ReverseText("\n\nx = 1\n");
    ASSERT_TRUE(unknown.error);
    EXPECT_EQ(unknown.error->line, 3u);
    EXPECT_EQ(unknown.error->kind, RefusalKind::NoForm);
    // Plain markup without a server tag or a script element has no form either, so it is refused
    // and not handed back as its own output.
    const ReversedText page = ReverseText("<html><body>hi</body></html>\n");
    ASSERT_TRUE(page.error);
    EXPECT_EQ(page.error->kind, RefusalKind::NoForm);
    // An empty script is the exception: no form can be told from it, yet it is accepted and writes
    // nothing. Which form is reported is left open.
    const ReversedText empty = ReverseText("");
    EXPECT_FALSE(empty.error);
    EXPECT_EQ(empty.text, "");
}

// The encoding decides two things: which bytes belong together when the script is read, and which
// bytes an escape writes. Both are tested with characters whose bytes would be mistaken for syntax
// if they were read one at a time.
TEST(ScriptReverse, EachEncodingReadsItsCharactersWhole) {
    // 乗 is 81 5C: its second byte is a backslash to Php and Perl, not to JavaScript or Java.
    const std::string gb = "\x81\x5c";
    // Read byte by byte, the 5C would escape the closing quote and the string would stay open.
    // Read as one character, both bytes come back unchanged.
    EXPECT_EQ(
        ReverseText("document.write(\"" + gb + "\");", &Form("javascript"), LineEncoding::Gb18030)
            .text,
        gb);
    // No line break follows the directive, so it adds nothing to the text expected below.
    const std::string gbPage = "<%@ page pageEncoding=\"GB18030\" %>";
    EXPECT_EQ(ReverseText(gbPage + "<% out.print(\"" + gb + "\"); %>", &Form("jsp"),
                          LineEncoding::Gb18030)
                  .text,
              gb);
    // Nor does it begin a \uHHHH, which Java reads in characters, not bytes.
    EXPECT_EQ(ReverseText(gbPage + "<% out.print(\"" + gb + "u5\"); %>", &Form("jsp"),
                          LineEncoding::Gb18030)
                  .text,
              gb + "u5");
    // Each Php escape gives one byte, and the two together make the character. The 5C that an
    // escape produced is output and must not be read again as a backslash.
    EXPECT_EQ(ReverseText("<?php echo \"\\x81\\x5c\";", &Form("php"), LineEncoding::Gb18030).text,
              gb);
    // The same two bytes written raw are refused: Php takes the 5C for a backslash, which escapes
    // the closing quote and leaves the string without an end.
    EXPECT_TRUE(
        ReverseText("<?php echo \"" + gb + "\";", &Form("php"), LineEncoding::Gb18030).error);
    // Escapes name characters in the script's encoding.
    EXPECT_EQ(ReverseText("document.write(\"\\u2028\\u{1F600}\");", &Form("javascript"),
                          LineEncoding::Gb18030)
                  .text,
              "\x81\x36\xa6\x35\x94\x39\xfc\x36");
    // ChrW takes a Unicode number, so the result has to be turned into the script's encoding:
    // U+201C becomes the two bytes A1 B0.
    EXPECT_EQ(
        ReverseText("<%Response.Write(ChrW(&H201C))%>", &Form("vbnet"), LineEncoding::Gb18030).text,
        "\xa1\xb0");
    // Windows-1252 has the curly quotes that VB.NET takes for quotes.
    const ScriptForm& vbNet = Form("vbnet");
    // Three ways to one byte each: U+201C has the byte 93 in Windows-1252, ChrW(&H81) comes back
    // as the byte 81, and a raw E9 inside the string is kept as it is.
    EXPECT_EQ(ReverseText("<%Response.Write(ChrW(&H201C) & ChrW(&H81) & \"\xe9\")%>", &vbNet,
                          LineEncoding::Windows1252)
                  .text,
              "\x93\x81\xe9");
    // As a raw byte, 93 is that curly quote, so it acts as a quote in the source and not as text.
    // The same character is accepted above because ChrW makes it only when the script runs.
    EXPECT_TRUE(
        ReverseText("<%Response.Write(\"\x93\")%>", &vbNet, LineEncoding::Windows1252).error);
    // Windows-1252 has no byte for U+4E2D, so the script is refused and no substitute character is
    // written.
    EXPECT_TRUE(
        ReverseText("<%Response.Write(ChrW(&H4E2D))%>", &vbNet, LineEncoding::Windows1252).error);
}

// What Tarnwick writes comes back: in the exact mode the page itself, each line followed by
// the line break the form writes.
TEST(ScriptReverse, ExactConversionsComeBackAsThePage) {
    // The lines hold what one form or another gives a meaning to: quotes, backslashes and escapes,
    // the ends of a script element and of server tags, Php and Perl variables, and line separators
    // beyond CR and LF. In the exact mode none of it may be read as syntax. The empty first line
    // checks that a line without text still gives its line break.
    const std::vector<std::string> page = {
        "",
        R"(<p class="x">say "hi"</p>)",
        R"(a\"b \\" \n \t \x41 \u0022 \\u0022 \)",
        "</script> </SCRIPT > <!-- --> %> %\\> <% ?> <?php",
        "$x ${x} {$x} @x @{[ 1 ]} user@example.com",
        "\t \u4e2d\u6587 \u2028\u2029 \u0085 \u201c\u201d\uff02 \U0001F600 ",
        "'single' `back` ${x} \\u{41}",
    };
    // Runs over all the forms ScriptForms() lists, so a newly added one is held to the same round
    // trip.
    for (const ScriptForm& form : ScriptForms()) {
        std::string expected;
        for (const std::string& line : page) {
            // The text after each line depends on the form's exact dialect, so it is taken from
            // there and not written as a fixed line break.
            expected += line + std::string(form.DialectFor(Escaping::Exact).writesAfterLine);
        }
        // Added once, after the loop: it belongs to the end of the script and not to any line of
        // the page.
        expected += TextAfterClosing(form.DialectFor(Escaping::Exact));
        std::string script = Script(ConvertLines(form, page, Escaping::Exact));
        // Script put CR LF after every line, so the two bytes dropped are that last line break.
        // Left in place, the text compared would come from a script the converter does not write.
        if (form.DialectFor(Escaping::Exact).lastLineBare) {
            script.resize(script.size() - 2);  // as the converter writes it
        }
        // No form is passed, so the converted script must also be recognised for what it is,
        // though its page holds tags and variables of other forms.
        const ReversedText result = ReverseText(script);
        ASSERT_FALSE(result.error) << form.name << " line " << result.error->line << ", column "
                                   << result.error->column << ": " << result.error->excerpt;
        // Compares addresses; form is a reference into ScriptForms(), so ReverseText must report
        // that same object.
        EXPECT_EQ(result.form, &form);
        EXPECT_EQ(result.text, expected) << form.name;
    }
}

// In GB18030 too, with no writer of the caller's: the characters some forms write as escapes
// (Jsp's five that Windows-1252 lacks, NEL, U+2028) come back as their own bytes.
TEST(ScriptReverse, ExactGb18030ConversionsComeBackWithoutAFullTable) {
    // The characters of four bytes have ASCII digits as their second and fourth bytes. They must
    // be taken whole, or such a digit could be read as part of an escape beside it.
    const std::string line =
        "\x81\x30\x81\x31\x81\x30\x82\x33\x81\x30\x82\x35\x81\x30\x82\x36\x81\x30\x83\x39 "
        "\x81\x30\x81\x35 \xa1\xb0\xa3\xa2 \x81\x36\xa6\x35 \xd6\xd0";
    // The form is passed to ReverseText in this loop, so only the encoding is under test and not
    // the recognition.
    for (const ScriptForm& form : ScriptForms()) {
        const Dialect& exact = form.DialectFor(Escaping::Exact);
        // The encoding goes to the converter here and to ReverseText below, and the two must
        // match, or the bytes would be split into other characters on the way back.
        std::string script =
            Script(ConvertLines(form, {line}, Escaping::Exact, LineEncoding::Gb18030));
        // The same cut as in the test before: the two bytes are the CR LF that Script adds after
        // the last line.
        if (exact.lastLineBare) {
            script.resize(script.size() - 2);
        }
        const ReversedText result = ReverseText(script, &form, LineEncoding::Gb18030);
        ASSERT_FALSE(result.error) << form.name << ": " << result.error->excerpt;
        // With a single line in the page, the expected text is that line, what the form writes
        // after a line, and what follows its closing, once each.
        EXPECT_EQ(result.text,
                  line + std::string(exact.writesAfterLine) + std::string(TextAfterClosing(exact)))
            << form.name;
    }
}

// In the default mode only the double quote is escaped: what else the line holds is read by the
// language's rules, as its interpreter reads it.
TEST(ScriptReverse, DefaultConversionsWriteWhatTheLanguageReads) {
    // Each line is converted and read again. The JavaScript line with \n and \x41 comes back with
    // a line break and an A in their place, while asp, which has no backslash escapes, gives back
    // the \n as two characters. A line that ends in a backslash is refused in JavaScript, as the
    // backslash escapes the quote the converter adds.
    const struct {
        const char* form;
        std::string line;
        // Since empty stands for a refusal, no case here can expect an accepted script that writes
        // nothing.
        std::string writes;  // nothing: refused
    } cases[] = {
        {"javascript", R"(say "hi" \n \x41)", "say \"hi\" \n A\n"},
        {"javascript", R"(ends with \)", ""},
        {"asp", R"(say "hi" \n)", "say \"hi\" \\n\r\n"},
        {"php", R"(say "hi" \t $5)", "say \"hi\" \t $5\n"},
        {"php", "$name", ""},
        {"jsp", R"(\u0041 "q")", "A \"q\"\n\r\n"},
        {"perl", "user@example.com", ""},
        {"vbnet", "say \"hi\"", "say \"hi\"\r\n"},
    };
    for (const auto& c : cases) {
        const ScriptForm& form = Form(c.form);
        // The form is given, so a refusal is about the line's content. Its last line break stays
        // on, because lastLineBare is not looked at here.
        const ReversedText result =
            ReverseText(Script(ConvertLines(form, {c.line}, Escaping::Table)), &form);
        // Holds for refused cases too, because a refusal leaves the text empty, just as writes is.
        EXPECT_EQ(result.text, c.writes) << c.form << " " << c.line;
        // Ties the two together: an error exactly when nothing is expected. Without it, an
        // accepted script with empty output would pass for a refusal.
        EXPECT_EQ(result.error.has_value(), c.writes.empty()) << c.form << " " << c.line;
    }
}

// Line ends have two readings that need not agree: what the language takes for the end of a line,
// which decides the output, and what an editor shows, which decides the reported position.
TEST(ScriptReverse, ReadsLinesSplitAsThePagesAre) {
    const ReversedText third = ReverseText("print \"a\";\n\nprint $x;", &Form("perl"));
    ASSERT_TRUE(third.error);
    EXPECT_EQ(third.error->line, 3u);
    EXPECT_EQ(third.error->column, 7u);
    // To Perl a lone CR is a blank, to an editor a line end.
    EXPECT_EQ(ReverseText("print \"a\";\rprint \"b\";\r\n\nprint \"c\";\n").text, "abc");
    // The lone CR does not end the comment, so the second print is still part of it and only "x"
    // is written.
    EXPECT_EQ(ReverseText("print \"x\"; # note\rprint \"y\";").text, "x");
    const ReversedText cr = ReverseText("print \"a\";\rprint $x;", &Form("perl"));
    ASSERT_TRUE(cr.error);
    EXPECT_EQ(cr.error->line, 2u);
    EXPECT_EQ(cr.error->column, 7u);
}

}  // namespace
}  // namespace tarnwick
