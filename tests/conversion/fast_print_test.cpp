// The converter's own print statements are read by their bytes (reverse/fast_print.*) and every
// other statement by the grammar. These tests read the same scripts both ways, the converter's
// output of varied pages in every form, style and mode and near misses of it, and want the same
// page or the same refusal, at the same place; and for a template form, the same template.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/reverse/fast_print.h"
#include "conversion/script_conversion.h"
#include "conversion/script_forms.h"
#include "conversion/script_reverse.h"

namespace tarnwick {
namespace {

struct Page {
    const char* name;
    LineEncoding encoding;
    std::string text;
};

std::vector<Page> Pages() {
    std::string longLine;
    for (int i = 0; longLine.size() < 70'000; ++i) {
        longLine += i % 7 == 0 ? "<a href=\"x\">\\ " : "中文 text ";
    }
    // More than a flush of short lines, which the fast path reads many at a time.
    std::string manyLines;
    for (int i = 0; manyLines.size() < 150'000; ++i) {
        manyLines += i % 5 == 0 ? "<p class=\"a\">\\ \"q\"</p>\r\n" : "<li>x</li>\n";
    }
    return {
        {"empty", LineEncoding::Utf8, ""},
        {"plain", LineEncoding::Utf8, "<p>plain</p>\n"},
        {"markup", LineEncoding::Utf8,
         "<div class=\"item\" id=\"row\">\n"
         "    <a href=\"/list.html?page=2&amp;sort=name\" title=\"下一页\">下一页 &raquo;</a>\n"
         "    <p style=\"color: #333\">这是 with some $text.</p>\n\n"
         "\t<td align=\"center\"><font face=\"宋体\">表格 \\ 反斜杠</font></td>\n</div>\n"},
        {"specials", LineEncoding::Utf8,
         "a\"b\\c$d{e}%>f?>g</script><!--h <% i <?php j\n@k {$l} ${m} `n` 'o' ''\n"},
        {"line ends", LineEncoding::Utf8, "l1\r\nl2\rl3\n\r\n\n  \nlast"},
        {"controls", LineEncoding::Utf8, "\t\v\f\x01\x1b\x7f end\n"},
        {"beyond", LineEncoding::Utf8,
         "\xf0\x9f\x98\x80 \xc2\x81\xc2\x8d \xe2\x80\xa8\xe2\x80\xa9|\n"},
        {"escapes as text", LineEncoding::Utf8, "\\n \\u0041 \\x41 \\101 \\\\ \\\" \\$ \\{\n"},
        {"long line", LineEncoding::Utf8, longLine + "\n" + longLine.substr(0, 20'000) + "\n"},
        {"gb18030 trail 5c", LineEncoding::Gb18030,
         "\x81\x5c\x82\x5c\\\xd6\xd0\xce\xc4 \"q\" \x83\x5c$x \x84\x5c\"\n\x81\x5c\r\n"},
        {"gb18030 four bytes", LineEncoding::Gb18030, "\x81\x30\x81\x31 \x95\x32\x82\x36 a\n"},
        // A second byte 0x5c before a quote, a backslash, a line end and the line's end; a lead
        // after a backslash; second bytes that are letters of escapes; four bytes by backslashes.
        {"gb18030 trail 5c at the edges", LineEncoding::Gb18030,
         "\x81\x5c\"\x82\x5c\\\x83\x5c\n\\\x84\x5c\x85\x6e\x86\x75\\\x81\x30\x81\x30\\\x81\x5c\n"
         "\x81\x5c\r\n\\\"\x81\x5c"},
        {"many lines", LineEncoding::Utf8, manyLines},
        {"windows-1252", LineEncoding::Windows1252,
         "R\xe9sum\xe9 \x93q\x94 \x81\x8d\x8f\x90\x9d \\ \"\r\n"},
    };
}

struct Script {
    std::string name;
    const ScriptForm* form;
    LineEncoding encoding;
    std::string text;
    bool small;
};

std::vector<Script> ConverterScripts() {
    std::vector<Script> scripts;
    for (const Page& page : Pages()) {
        for (const ScriptForm& form : ScriptForms()) {
            for (const ScriptStyle& style : form.styles) {
                for (const Escaping mode : {Escaping::Table, Escaping::Exact}) {
                    for (const std::string_view lineEnd : {"\n", "\r\n"}) {
                        scripts.push_back(
                            {std::string(page.name) + ", " + std::string(form.plainName) + " " +
                                 std::string(style.name) +
                                 (mode == Escaping::Exact ? " exact" : " table") +
                                 (lineEnd == "\n" ? ", LF" : ", CR LF"),
                             &form, page.encoding,
                             ConvertText(style, page.text, lineEnd, mode, page.encoding),
                             page.text.size() < 1000});
                    }
                }
            }
        }
    }
    return scripts;
}

// Both readings of one script, with the script shown where they differ.
void ExpectSameReading(const std::string& script, const ScriptForm& form, LineEncoding encoding,
                       const std::string& what) {
    if (CanKeepCode(form)) {
        const ReversedText fast =
            ReverseText(script, &form, encoding, nullptr, ReverseMode::KeepCode);
        const ReversedText grammar =
            ReverseTextByGrammar(script, &form, encoding, ReverseMode::KeepCode);
        SCOPED_TRACE("kept as a template: " + what + "\n" + script.substr(0, 600));
        ASSERT_EQ(fast.error.has_value(), grammar.error.has_value());
        if (fast.error) {
            EXPECT_EQ(fast.error->kind, grammar.error->kind);
            EXPECT_EQ(fast.error->offset, grammar.error->offset);
        } else {
            EXPECT_TRUE(fast.text == grammar.text);
        }
    }
    const ReversedText fast = ReverseText(script, &form, encoding);
    const ReversedText grammar = ReverseTextByGrammar(script, &form, encoding);
    SCOPED_TRACE(what + "\n" + script.substr(0, 600));
    ASSERT_EQ(fast.error.has_value(), grammar.error.has_value())
        << (fast.error ? "only the fast reading refused" : "only the grammar refused");
    if (fast.error) {
        EXPECT_EQ(fast.error->kind, grammar.error->kind);
        EXPECT_EQ(fast.error->offset, grammar.error->offset);
        EXPECT_EQ(fast.error->line, grammar.error->line);
        EXPECT_EQ(fast.error->column, grammar.error->column);
    } else {
        EXPECT_TRUE(fast.text == grammar.text);
    }
}

// Changes of one place of a statement that the converter writes, each a near miss of its shape:
// a blank, a comment, another escape, more expression, another head, another line end.
constexpr std::pair<std::string_view, std::string_view> kNearMisses[] = {
    {"\";", "\" ;"},
    {"\";", "\";/* c */"},
    {"\";", "\"; // c"},
    {"\";", "\"; # c"},
    {"\";", "\""},
    {"\";", "\" . \"x\";"},
    {"\";", "\" + \"x\";"},
    {"\";", "\", \"x\";"},
    {"\";", "\";\";"},
    {"\");", "\") ;"},
    {"\");", "\")"},
    {"\");", "\" + \"x\");"},
    {"\");", "\"));"},
    {"\");", "\", \"x\");"},
    {"\\\"", "\\u0022"},
    {"\\\"", "\\x22"},
    {"\\\"", "\\042"},
    {"\\\"", "\\u005c\""},
    {"\\\"", "\"\""},
    {"\\\\", "\\u005c\\u005c"},
    {"\\\\", "\\x5c"},
    {"\\n", "\\12"},
    {"\\n", "\\u000a"},
    {"\\n", "\\\n"},
    {"\"\"", "\"\"\"\""},
    {"echo \"", "echo  \""},
    {"echo \"", "echo(\""},
    {"echo \"", "ECHO \""},
    {"echo \"", "echo\""},
    {"echo \"", "echo \"$x"},
    {"echo \"", "echo \"{$x}"},
    {"out.write(\"", "out.write (\""},
    {"out.write(\"", "out.print(\""},
    {"out.write(\"", "out.write(\"%>"},
    {"out.write(\"", "out.write(\"\\u0041"},
    {"out.println(\"", "out.println(\"\\"},
    {"print \"", "print STDOUT \""},
    {"print \"", "print(\""},
    {"print \"", "print \"@x"},
    {"print \"", "print \"\\@x"},
    {"Response.Write \"", "Response.Write(\""},
    {"Response.Write(\"", "Response.Write (\""},
    {"document.write(\"", "document.write (\""},
    {"document.write(\"", "document.write(\"</script>"},
    {"\n", "\r\n"},
    {"\r\n", "\n"},
    {"\r\n", "\r"},
    {"\r\n", "\r\r\n"},
    {"\n", "\n\n"},
    {"\n", " \n"},
    {"\n", "\t\n"},
};

TEST(FastPrint, ReadsTheConvertersScriptsAsTheGrammarDoes) {
    std::size_t read = 0;
    for (const Script& script : ConverterScripts()) {
        ExpectSameReading(script.text, *script.form, script.encoding, script.name);
        read += ReverseText(script.text, script.form, script.encoding).error ? 0 : 1;
    }
    EXPECT_GT(read, 100u);  // most of them are read
}

TEST(FastPrint, ReadsNearMissesAsTheGrammarDoes) {
    for (const Script& script : ConverterScripts()) {
        if (!script.small) {
            continue;
        }
        for (const auto& [from, to] : kNearMisses) {
            // At the first statement and at one further on.
            for (std::size_t at = script.text.find(from), n = 0; at != std::string::npos && n < 3;
                 at = script.text.find(from, at + from.size() * 3 + 1), ++n) {
                std::string changed = script.text;
                changed.replace(at, from.size(), to);
                ExpectSameReading(
                    changed, *script.form, script.encoding,
                    script.name + ": \"" + std::string(from) + "\" -> \"" + std::string(to) + "\"");
            }
        }
    }
}

TEST(FastPrint, ReadsChangedBytesAsTheGrammarDoes) {
    std::mt19937 random(27);
    constexpr std::string_view kBytes =
        "\"'\\;:() \t\r\n$@{}%?<>/#_&+.,u0xnA\x5c\x81\xe2\x80\xa8\xd6";
    for (const Script& script : ConverterScripts()) {
        if (!script.small || script.text.empty()) {
            continue;
        }
        for (int round = 0; round < 40; ++round) {
            std::string changed = script.text;
            for (int edits = 1 + static_cast<int>(random() % 2); edits > 0; --edits) {
                const std::size_t at = random() % changed.size();
                const char byte = kBytes[random() % kBytes.size()];
                switch (random() % 3) {
                    case 0:
                        changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(at), byte);
                        break;
                    case 1:
                        changed[at] = byte;
                        break;
                    default:
                        changed.erase(at, 1);
                        break;
                }
                if (changed.empty()) {
                    break;
                }
            }
            ExpectSameReading(changed, *script.form, script.encoding,
                              script.name + ", changed bytes, round " + std::to_string(round));
        }
    }
}

// In GB18030 a character's second byte may be 0x5c, which the languages that read characters
// take as part of it, not as a backslash: the fast path steps over characters as the grammar
// does, by hand-made scripts whose bytes read otherwise byte by byte.
TEST(FastPrint, StepsOverGb18030CharactersAsTheGrammarDoes) {
    const std::string jsp =
        "<%@ page pageEncoding=\"GB18030\" contentType=\"text/html; "
        "charset=GB18030\" %><%\n";
    struct Case {
        const char* form;
        std::string script;
        std::string page;  // empty: refused
    };
    const Case cases[] = {
        // The quote after a second byte 0x5c closes the literal.
        {"jsp", jsp + "out.write(\"\x81\x5c\");\nout.write(\"\x81\x5c\");\n%>", "\x81\x5c\x81\x5c"},
        {"javascript", "document.write(\"\x81\x5c\");\ndocument.write(\"a\x82\x5c\");\n",
         "\x81\x5c"
         "a\x82\x5c"},
        // A backslash after one is an escape of its own.
        {"jsp", jsp + "out.write(\"a\");\nout.write(\"\x81\x5c\\\"\\\\\");\n%>", "a\x81\x5c\"\\"},
        {"javascript", "document.write(\"\x81\x5c\\n\");\n", "\x81\x5c\n"},
        // A lead byte before a backslash takes it: the quote that follows closes the literal,
        // and the statement goes on with "n", where bytes would read \" and a literal to its
        // second quote.
        {"javascript", "document.write(\"x\");\ndocument.write(\"\x81\x5c\"n\");\n", ""},
        {"jsp", jsp + "out.write(\"x\");\nout.write(\"\x81\x5c\"n\");\n%>", ""},
        // Four bytes, then a backslash.
        {"jsp", jsp + "out.write(\"\x81\x30\x81\x30\\\"\");\n%>", "\x81\x30\x81\x30\""},
        // vb.net has no backslash escapes: 0x5c is text either way.
        {"vbnet", "<%\nResponse.Write(\"\x81\x5c\")\nResponse.Write(\"\x81\x5c\"\"\")\n%>",
         "\x81\x5c\x81\x5c\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + ": " + c.script);
        const ScriptForm& form = *FormNamed(c.form);
        ExpectSameReading(c.script, form, LineEncoding::Gb18030, c.form);
        const ReversedText read = ReverseText(c.script, &form, LineEncoding::Gb18030);
        if (c.page.empty()) {
            EXPECT_TRUE(read.error.has_value());
        } else {
            ASSERT_FALSE(read.error) << static_cast<int>(read.error->kind);
            EXPECT_EQ(read.text, c.page);
        }
    }
}

TEST(FastPrint, ShapesComeFromTheWriterRowsThatAreOnePrintOfOneLiteral) {
    // Every form whose rows print a literal per statement has a shape; one that joins its
    // line end to the literal with an operator (Asp's exact "..." & vbLf) has none for it.
    for (const ScriptForm& form : ScriptForms()) {
        for (const reverse::FastShape& shape : reverse::FastShapesOf(form)) {
            SCOPED_TRACE(std::string(form.plainName) + ": " + std::string(shape.head));
            EXPECT_EQ(shape.head.back(), shape.quote->quote);
            EXPECT_TRUE(shape.head.starts_with(shape.printer->name));
            EXPECT_EQ(shape.close.find('&'), std::string_view::npos);
        }
    }
    const auto heads = [](std::string_view name) {
        std::vector<std::string_view> found;
        for (const reverse::FastShape& shape : reverse::FastShapesOf(*FormNamed(name))) {
            found.push_back(shape.head);
        }
        return found;
    };
    EXPECT_EQ(heads("php"), (std::vector<std::string_view>{"echo \""}));
    EXPECT_EQ(heads("jsp"), (std::vector<std::string_view>{"out.println(\"", "out.write(\""}));
    EXPECT_EQ(heads("asp"), (std::vector<std::string_view>{"Response.Write \""}));
}

}  // namespace
}  // namespace tarnwick
