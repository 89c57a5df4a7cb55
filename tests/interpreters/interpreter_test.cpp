#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/script_conversion.h"
#include "conversion/script_reverse.h"
#include "support/encoded_pages.h"
#include "support/require_program.h"
#include "support/reverse_fixtures.h"
#include "support/script_runs.h"

// Converts a corpus of tricky lines in exact mode, runs the scripts with the real interpreters
// and requires them to write the lines back byte for byte, each followed by one line break.
namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const Lines kTricky = {
    "",
    "plain text",
    R"(<p class="x">say "hi"</p>)",
    R"(a\"b \\" \n \t \x41 \u0022 \\u0022 \)",
    R"(\)",
    R"(ends with a backslash \)",
    "</script>",
    "</SCRIPT >",
    "<!--",
    "-->",
    "<!-- #include file=\"x.inc\" -->",
    "<% %> %\\> %%>>",
    "<?php ?> ?>",
    "$x ${x} {$x} $x[0] $x->y",
    "@x @{[ 1 ]} user@example.com",
    "\tleading tab",
    "trailing tab\t",
    "   leading and trailing blanks   ",
    "\u4e2d\u6587\uff0c\u4e57\u4e02\u3002",
    "line\u2028separator\u2029paragraph \u0085 next line",
    "\u201ccurly\u201d \uff02full-width\uff02 \u2018single\u2019",
    "'single' `back` \"double\"",
    "<script type=\"text/javascript\">var s = \"</script>\"; // x</script>",
    "% > %><%= 1 %>",
    "\U0001F600 outside the basic plane",
};

// Pieces that random lines are made of: every printable ASCII character and the pieces above.
std::vector<std::string> Utf8Pieces() {
    std::vector<std::string> pieces;
    for (char c = ' '; c <= '~'; ++c) {
        pieces.emplace_back(1, c);
    }
    for (const char* p :
         {"\t",     "\u4e2d", "\u6587", "\u4e57",     "\u2028",    "\u2029",     "\u201c",
          "\u201d", "\uff02", "\u0085", "\U0001F600", "</script>", "</SCRIPT >", "<!--",
          "-->",    "%>",     "%\\>",   "?>",         "\\u0022",   "$x",         "{$x}",
          "@x",     "\\\\",   "\\\"",   "\\n"}) {
        pieces.emplace_back(p);
    }
    return pieces;
}

// 乗 is 0x81 0x5C and 丂 0x81 0x40 in GB18030: their second byte is a backslash or an at sign.
const Lines kGb18030Tricky = {
    "",
    "\x81\x5c",
    "\x81\x5cn \x81\x5c\x81\x5c",
    "\x81\x40"
    "abc \x81\x40{x}",
    "\x81\x5c\"\x81\x5c$x\x81\x40",
    "\xd6\xd0\xce\xc4 \"$x\" @y \\n \\",
    "\xa1\xb0q\xa1\xb1 \x81\x30\x81\x30 \x81\x36\xa6\x35",
};

std::vector<std::string> Gb18030Pieces() {
    std::vector<std::string> pieces;
    for (char c = ' '; c <= '~'; ++c) {
        pieces.emplace_back(1, c);
    }
    for (const char* p : {"\x81\x5c", "\x81\x40", "\xd6\xd0", "\xce\xc4", "\xa1\xb0", "\xa1\xb1",
                          "\x81\x30\x81\x30", "\\", "\"", "$", "@", "\t"}) {
        pieces.emplace_back(p);
    }
    return pieces;
}

// Escapes of all the languages, for lines that the default mode passes through as they are.
std::vector<std::string> EscapePieces(LineEncoding encoding) {
    std::vector<std::string> pieces;
    for (char c = ' '; c <= '~'; ++c) {
        pieces.emplace_back(1, c);
    }
    for (const char* p :
         {"\\x41", "\\xe9",   "\\x4",    "\\x{42}",   "\\101",     "\\0",        "\\477",
          "\\8",   "\\u0041", "\\u000a", "\\u005c",   "\\u{4e2d}", "\\u{1F600}", "\\uD83D\\uDE00",
          "\\e",   "\\v",     "\\f",     "\\b",       "\\a",       "\\s",        "\\'",
          "\\$",   "\\@",     "\\q",     "\\N{U+41}", "${x}"}) {
        pieces.emplace_back(p);
    }
    pieces.emplace_back(encoding == LineEncoding::Utf8 ? "\u4e2d" : "\xd6\xd0");
    return pieces;
}

Lines WithRandomLines(Lines lines, const std::vector<std::string>& pieces, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> length(0, 40);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    for (int i = 0; i < 300; ++i) {
        std::string line;
        for (std::size_t n = length(random); n > 0; --n) {
            line += pieces[pick(random)];
        }
        lines.push_back(line);
    }
    return lines;
}

Lines Utf8Corpus() {
    Lines lines = WithRandomLines(kTricky, Utf8Pieces(), 20261215);
    // Longer than a Java string constant may be once escaped: Jsp cuts it into pieces.
    std::string longLine;
    while (longLine.size() < 70000) {
        longLine += "\\\"\u4e2d%>x";
    }
    lines.push_back(longLine);
    return lines;
}

Lines Gb18030Corpus() {
    return WithRandomLines(kGb18030Tricky, Gb18030Pieces(), 936);
}

std::string Written(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// The statements alone, without the form's opening and closing lines.
Lines Statements(const ScriptForm& form, const Lines& lines, LineEncoding encoding) {
    Lines out = ConvertLines(form, lines, Escaping::Exact, encoding);
    const Dialect& exact = form.DialectFor(Escaping::Exact);
    out.erase(out.end() - static_cast<long>(exact.groupClosing.size() + exact.closing.size()),
              out.end());
    out.erase(out.begin(),
              out.begin() + static_cast<long>(exact.opening.size() + exact.groupOpening.size()));
    return out;
}

void ExpectSameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return;
    }
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    const std::size_t from = at < 40 ? 0 : at - 40;
    ADD_FAILURE() << "output differs at byte " << at << " of " << expected.size()
                  << "\n  expected: " << testing::PrintToString(expected.substr(from, 80))
                  << "\n  actual:   " << testing::PrintToString(actual.substr(from, 80));
}

// What a Jsp container does with its own quoting before Java sees the code.
std::string ContainerUnquoted(const std::string& statement) {
    std::string java;
    for (std::size_t i = 0; i < statement.size();) {
        if (statement.compare(i, 3, "%\\>") == 0) {
            java += "%>";
            i += 3;
        } else {
            java += statement[i++];
        }
    }
    return java;
}

std::string Script(std::string_view form, const Lines& lines, LineEncoding encoding) {
    std::string script;
    for (const std::string& line :
         ConvertLines(*FormNamed(form), lines, Escaping::Exact, encoding)) {
        script += line + "\n";
    }
    return script;
}

void ExpectWrittenBack(const std::optional<RunResult>& run, const Lines& lines) {
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->exitCode, 0) << run->out.substr(0, 2000);
    ExpectSameBytes(run->out, Written(lines));
}

// The exact script in a browser's page of its charset, and in node with a document whose write
// and writeln keep what they are given.
TEST(Interpreters, ChromiumAndNodeWriteTheJavaScriptLinesBack) {
    TARNWICK_REQUIRE_PROGRAM("chromium");
    TARNWICK_REQUIRE_PROGRAM("node");
    const std::string utf8 = Script("javascript", Utf8Corpus(), LineEncoding::Utf8);
    const std::string gb18030 = Script("javascript", Gb18030Corpus(), LineEncoding::Gb18030);
    const std::optional<std::vector<RunResult>> runs =
        RunInChromium({{utf8, "UTF-8"}, {gb18030, "GBK"}});
    ASSERT_TRUE(runs.has_value());
    ExpectWrittenBack(runs->at(0), Utf8Corpus());
    ExpectWrittenBack(runs->at(1), Gb18030Corpus());
    ExpectWrittenBack(RunNode(utf8, "UTF-8"), Utf8Corpus());
    ExpectWrittenBack(RunNode(gb18030, "GB18030"), Gb18030Corpus());
}

TEST(Interpreters, PhpWritesTheLinesBack) {
    TARNWICK_REQUIRE_PROGRAM("php");
    ExpectWrittenBack(RunPhp(Script("php", Utf8Corpus(), LineEncoding::Utf8)), Utf8Corpus());
}

TEST(Interpreters, PhpWritesAGb18030PageBackByteForByte) {
    TARNWICK_REQUIRE_PROGRAM("php");
    ExpectWrittenBack(RunPhp(Script("php", Gb18030Corpus(), LineEncoding::Gb18030)),
                      Gb18030Corpus());
}

TEST(Interpreters, PerlWritesTheLinesBack) {
    TARNWICK_REQUIRE_PROGRAM("perl");
    ExpectWrittenBack(RunPerl(Script("perl", Utf8Corpus(), LineEncoding::Utf8)), Utf8Corpus());
}

TEST(Interpreters, PerlWritesAGb18030PageBackByteForByte) {
    TARNWICK_REQUIRE_PROGRAM("perl");
    ExpectWrittenBack(RunPerl(Script("perl", Gb18030Corpus(), LineEncoding::Gb18030)),
                      Gb18030Corpus());
}

TEST(Interpreters, JavaRunsTheJspScriptletAndWritesTheLinesBack) {
    TARNWICK_REQUIRE_PROGRAM("javac");
    TARNWICK_REQUIRE_PROGRAM("java");
    const Lines lines = Utf8Corpus();
    std::string body;
    for (const std::string& statement : Statements(*FormNamed("jsp"), lines, LineEncoding::Utf8)) {
        ASSERT_EQ(statement.find("%>"), std::string::npos) << "would end the scriptlet";
        body += "        " + ContainerUnquoted(statement) + "\n";
    }
    const std::string source =
        "import java.io.*;\n"
        "public class Page {\n"
        "    public static void main(String[] args) throws Exception {\n"
        "        PrintWriter out = new PrintWriter(new OutputStreamWriter("
        "new FileOutputStream(FileDescriptor.out), \"UTF-8\")) {\n"
        "            @Override public void println(String s) { print(s); print(\"\\n\"); }\n"
        "        };\n" +
        body +
        "        out.flush();\n"
        "    }\n"
        "}\n";
    Workspace work;
    const std::string file = work.Write("Page.java", source);
    const std::string dir = Quoted(work.Dir().string());
    const RunResult compile =
        RunCommand("javac -encoding UTF-8 -d " + dir + " " + Quoted(file) + " 1>&2");
    ASSERT_EQ(compile.exitCode, 0) << "javac failed";
    const RunResult run = RunCommand("java -cp " + dir + " Page");
    EXPECT_EQ(run.exitCode, 0);
    ExpectSameBytes(run.out, Written(lines));
}

// A script the way people would run it, by its runtime's runner; an exact JavaScript script in
// the browser. Jsp without a line break after the last "%>", which the container would print.
std::optional<RunResult> Interpret(std::string_view form, Escaping mode, const Lines& script,
                                   LineEncoding encoding) {
    std::string text;
    for (const std::string& line : script) {
        text += form == "jsp" ? (text.empty() ? "" : "\n") + line : line + "\n";
    }
    const char* charset = encoding == LineEncoding::Utf8 ? "UTF-8" : "GB18030";
    if (form == "javascript" && mode == Escaping::Exact) {
        std::optional<std::vector<RunResult>> runs = RunInChromium({{text, charset}});
        return runs ? std::optional(std::move(runs->front())) : std::nullopt;
    }
    return RunScript(form, text, charset);
}

struct ReverseCase {
    std::string_view form;  // its plain name
    Escaping mode;
    LineEncoding encoding;
};

void PrintTo(const ReverseCase& c, std::ostream* os) {
    *os << c.form << (c.mode == Escaping::Exact ? " exact " : " default ")
        << (c.encoding == LineEncoding::Utf8 ? "UTF-8" : "GB18030");
}

class ReverseTest : public testing::TestWithParam<ReverseCase> {};

// The reverse of a script is what its interpreter prints, byte for byte; for an exact script,
// that is the page. In the default mode only the lines whose statements are literals are kept:
// a "$name" in Php is a variable, a backslash before the closing quote leaves a string open.
TEST_P(ReverseTest, WritesWhatTheInterpreterPrints) {
    const ReverseCase& c = GetParam();
    const ScriptForm& form = *FormNamed(c.form);
    Lines page = c.encoding == LineEncoding::Utf8 ? Utf8Corpus() : Gb18030Corpus();
    page = WithRandomLines(page, EscapePieces(c.encoding), 8);
    // Lines joined by CR LF, none after the last: Asp, Jsp and VB.NET would print one after
    // their closing "%>".
    const auto joined = [](const Lines& script) {
        std::string text;
        for (const std::string& line : script) {
            text += (text.empty() ? "" : "\r\n") + line;
        }
        return text;
    };
    Lines kept;
    for (const std::string& line : page) {
        // Followed by another statement: a comment that takes the end of the line away is
        // only harmless before the closing tag.
        if (!ReverseText(joined(ConvertLines(form, {line, "x"}, c.mode, c.encoding)), &form,
                         c.encoding)
                 .error) {
            kept.push_back(line);
        }
    }
    if (c.mode == Escaping::Exact) {
        ASSERT_EQ(kept.size(), page.size());
    }
    std::cout << kept.size() << " of " << page.size() << " lines are literals\n";
    // A script that names no charset is sent in the one the server is configured with (Jsp's
    // table scripts): only its ASCII lines are known.
    const auto ascii = [](const std::string& line) {
        return std::ranges::none_of(line, [](char b) { return (b & 0x80) != 0; });
    };
    if (form.reading.serverChoosesUnnamedEncoding && c.mode == Escaping::Table) {
        EXPECT_TRUE(std::ranges::all_of(kept, ascii));
        ASSERT_GT(kept.size(), static_cast<std::size_t>(std::ranges::count_if(page, ascii)) / 4);
    } else {
        ASSERT_GT(kept.size(), page.size() / 4);
    }

    const Lines script = ConvertLines(form, kept, c.mode, c.encoding);
    const ReversedText reversed = ReverseText(joined(script), &form, c.encoding);
    ASSERT_FALSE(reversed.error) << "line " << reversed.error->line << ", column "
                                 << reversed.error->column << " after "
                                 << script.at(reversed.error->line - 2) << ": "
                                 << reversed.error->excerpt;
    const std::string lineEnd(form.DialectFor(c.mode).writesAfterLine);
    const char* charset = c.encoding == LineEncoding::Utf8 ? "UTF-8" : "GB18030";
    const char* interpreter = c.form == "javascript" && c.mode == Escaping::Exact
                                  ? "chromium"
                                  : ProgramFor(c.form, charset);
    if (c.mode == Escaping::Exact || interpreter == nullptr) {
        // VB literals know no escapes: in either mode the lines come back as they are.
        std::string expected;
        for (const std::string& line : kept) {
            expected += line + lineEnd;
        }
        ExpectSameBytes(reversed.text, expected);
    }
    if (interpreter == nullptr) {
        return;  // checked against the lines above
    }
    TARNWICK_REQUIRE_PROGRAM(interpreter);
    const std::optional<RunResult> run = Interpret(c.form, c.mode, script, c.encoding);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->exitCode, 0) << run->out.substr(0, 2000);
    ExpectSameBytes(reversed.text, run->out);
}

std::vector<ReverseCase> AllReverseCases() {
    std::vector<ReverseCase> cases;
    for (const ScriptForm& form : ScriptForms()) {
        for (Escaping mode : {Escaping::Table, Escaping::Exact}) {
            for (LineEncoding encoding : {LineEncoding::Utf8, LineEncoding::Gb18030}) {
                cases.push_back({form.plainName, mode, encoding});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Forms, ReverseTest, testing::ValuesIn(AllReverseCases()),
                         [](const testing::TestParamInfo<ReverseCase>& info) {
                             std::string name(info.param.form);
                             return name +
                                    (info.param.mode == Escaping::Exact ? "Exact" : "Default") +
                                    (info.param.encoding == LineEncoding::Utf8 ? "Utf8"
                                                                               : "Gb18030");
                         });

// The scripts shaped as people write them: what the reverse reads is what php, perl and node
// print. Asp, Jsp and VB.NET templates need a server, which is not here.
TEST(Interpreters, RealShapesPrintWhatTheReverseReads) {
    TARNWICK_REQUIRE_PROGRAM("php");
    TARNWICK_REQUIRE_PROGRAM("perl");
    TARNWICK_REQUIRE_PROGRAM("node");
    for (const auto& c : RealShapes()) {
        const std::string form = c.form;
        if (form != "php" && form != "perl" && form != "javascript") {
            continue;
        }
        SCOPED_TRACE(form + ": " + c.script);
        const std::optional<RunResult> run = RunScript(form, c.script, "UTF-8");
        ASSERT_TRUE(run.has_value());
        EXPECT_EQ(run->exitCode, 0);
        ExpectSameBytes(run->out, c.writes);
        const ReversedText reversed = ReverseText(c.script, FormNamed(form));
        EXPECT_FALSE(reversed.error);
        ExpectSameBytes(reversed.text, run->out);
    }
}

// As a user would: a page in a file, tarnwick-convert --exact, the script run. The page comes
// with CR LF line breaks, which the script writes back.
TEST(ConverterProgram, ExactScriptsWriteUtf8AndGb18030PagesBack) {
    TARNWICK_REQUIRE_PROGRAM("php");
    TARNWICK_REQUIRE_PROGRAM("perl");
    TARNWICK_REQUIRE_PROGRAM("chromium");
    struct Page {
        const char* name;
        Lines lines;
        const char* charset;
    };
    const Page pages[] = {{"utf8.html", Utf8Corpus(), "UTF-8"},
                          {"gb18030.html", Gb18030Corpus(), "GB18030"}};
    Workspace work;
    std::vector<BrowserPage> browserPages;
    std::vector<std::string> texts;
    for (const Page& page : pages) {
        std::string text;
        for (const std::string& line : page.lines) {
            text += line + "\r\n";
        }
        texts.push_back(text);
        const std::string input = Quoted(work.Write(page.name, text));
        for (const char* form : {"php", "perl", "javascript"}) {
            const std::string path = (work.Dir() / form).string();
            const RunResult convert =
                RunCommand(std::string(TARNWICK_CONVERT) + " --exact --form " + form + " -o " +
                           Quoted(path) + " " + input);
            ASSERT_EQ(convert.exitCode, 0) << page.name << " " << form;
            std::ifstream in(path, std::ios::binary);
            const std::string script{std::istreambuf_iterator<char>(in), {}};
            if (form == std::string_view("javascript")) {
                browserPages.push_back({script, page.charset});
                continue;
            }
            SCOPED_TRACE(std::string(page.name) + " " + form);
            const std::optional<RunResult> run = RunScript(form, script, page.charset);
            ASSERT_TRUE(run.has_value());
            EXPECT_EQ(run->exitCode, 0);
            ExpectSameBytes(run->out, text);
        }
    }
    const std::optional<std::vector<RunResult>> runs = RunInChromium(browserPages);
    ASSERT_TRUE(runs.has_value());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(std::string(pages[i].name) + " javascript");
        EXPECT_EQ(runs->at(i).exitCode, 0) << runs->at(i).out;
        ExpectSameBytes(runs->at(i).out, texts[i]);
    }
}

TEST(ConverterProgram, ExactRefusesMalformedUtf16) {
    Workspace work;
    const std::string input = Quoted(work.Write("bad.txt", "\xff\xfe\x81"));
    const RunResult convert =
        RunCommand(std::string(TARNWICK_CONVERT) + " --exact " + input + " 2>&1");
    EXPECT_EQ(convert.exitCode, 1);
    EXPECT_NE(convert.out.find("starts with a UTF-16 byte-order mark but is not UTF-16 text."),
              std::string::npos)
        << convert.out;
}

}  // namespace
}  // namespace tarnwick
