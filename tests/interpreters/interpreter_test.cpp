#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/script_conversion.h"
#include "tests/interpreters/literal_decoder.h"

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
    out.erase(out.end() - static_cast<long>(form.closing.size()), out.end());
    out.erase(out.begin(), out.begin() + static_cast<long>(form.opening.size()));
    return out;
}

bool HasProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

class Workspace {
  public:
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "tarnwick-interp-XXXXXX").string();
        dir_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string Write(const std::string& name, const std::string& content) const {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    const fs::path& Dir() const { return dir_; }

  private:
    fs::path dir_;
};

struct Result {
    int exitCode = -1;
    std::string out;
};

// Runs a shell command, its standard error going to the test's own output.
Result RunCommand(const std::string& command) {
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[65536];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.out.append(buffer, n);
    }
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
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

#define REQUIRE_PROGRAM(name)                                     \
    if (!HasProgram(name)) {                                      \
        GTEST_SKIP() << name " is not installed on this machine"; \
    }

TEST(Interpreters, NodeWritesTheJavaScriptLinesBack) {
    REQUIRE_PROGRAM("node");
    const Lines lines = Utf8Corpus();
    // The page's script element goes; a document whose writeln writes to standard output comes.
    std::string script =
        "const document = { writeln: (s) => process.stdout.write(s + \"\\n\") };\n";
    for (const std::string& line : ConvertLines(*FormNamed("javascript"), lines, Escaping::Exact)) {
        if (!line.starts_with("<script") && line != "</script>") {
            script += line + "\n";
        }
    }
    Workspace work;
    const Result run = RunCommand("node " + Quoted(work.Write("page.js", script)));
    EXPECT_EQ(run.exitCode, 0);
    ExpectSameBytes(run.out, Written(lines));
}

void ExpectScriptWritesBack(const std::string& interpreter, std::string_view form,
                            const Lines& lines, LineEncoding encoding) {
    std::string script;
    for (const std::string& line :
         ConvertLines(*FormNamed(form), lines, Escaping::Exact, encoding)) {
        script += line + "\n";
    }
    Workspace work;
    const Result run = RunCommand(interpreter + " " + Quoted(work.Write("page", script)));
    EXPECT_EQ(run.exitCode, 0);
    ExpectSameBytes(run.out, Written(lines));
}

TEST(Interpreters, PhpWritesTheLinesBack) {
    REQUIRE_PROGRAM("php");
    ExpectScriptWritesBack("php -n", "php", Utf8Corpus(), LineEncoding::Utf8);
}

TEST(Interpreters, PhpWritesAGb18030PageBackByteForByte) {
    REQUIRE_PROGRAM("php");
    ExpectScriptWritesBack("php -n", "php", Gb18030Corpus(), LineEncoding::Gb18030);
}

TEST(Interpreters, PerlWritesTheLinesBack) {
    REQUIRE_PROGRAM("perl");
    ExpectScriptWritesBack("perl", "perl", Utf8Corpus(), LineEncoding::Utf8);
}

TEST(Interpreters, PerlWritesAGb18030PageBackByteForByte) {
    REQUIRE_PROGRAM("perl");
    ExpectScriptWritesBack("perl", "perl", Gb18030Corpus(), LineEncoding::Gb18030);
}

TEST(Interpreters, JavaRunsTheJspScriptletAndWritesTheLinesBack) {
    REQUIRE_PROGRAM("javac");
    REQUIRE_PROGRAM("java");
    const Lines lines = Utf8Corpus();
    std::string body;
    for (const std::string& statement : Statements(*FormNamed("jsp"), lines, LineEncoding::Utf8)) {
        ASSERT_EQ(statement.find("%>"), std::string::npos) << "would end the scriptlet";
        // What the container does with its own quoting before Java sees the code.
        std::string java;
        for (std::size_t i = 0; i < statement.size();) {
            if (statement.compare(i, 3, "%\\>") == 0) {
                java += "%>";
                i += 3;
            } else {
                java += statement[i++];
            }
        }
        body += "        " + java + "\n";
    }
    const std::string source =
        "import java.io.*;\n"
        "public class Page {\n"
        "    public static void main(String[] args) throws Exception {\n"
        "        PrintStream out = new PrintStream(new FileOutputStream(FileDescriptor.out), false,"
        " \"UTF-8\") {\n"
        "            @Override public void println(String s) { print(s); print(\"\\n\"); }\n"
        "        };\n" +
        body +
        "        out.flush();\n"
        "    }\n"
        "}\n";
    Workspace work;
    const std::string file = work.Write("Page.java", source);
    const std::string dir = Quoted(work.Dir().string());
    const Result compile =
        RunCommand("javac -encoding UTF-8 -d " + dir + " " + Quoted(file) + " 1>&2");
    ASSERT_EQ(compile.exitCode, 0) << "javac failed";
    const Result run = RunCommand("java -cp " + dir + " Page");
    EXPECT_EQ(run.exitCode, 0);
    ExpectSameBytes(run.out, Written(lines));
}

// Asp and vb.net have no interpreter here: their literals are read back by the decoder, in
// both encodings, with the other forms alongside.
TEST(Interpreters, EveryFormsLiteralsReadBackInBothEncodings) {
    struct Page {
        Lines lines;
        LineEncoding encoding;
    };
    const Page pages[] = {{Utf8Corpus(), LineEncoding::Utf8},
                          {Gb18030Corpus(), LineEncoding::Gb18030}};
    for (const Page& page : pages) {
        for (int kind = 1; kind <= kFormCount; ++kind) {
            const ScriptForm& form = ScriptForms()[static_cast<std::size_t>(kind - 1)];
            const std::string lineEnd(form.exact.writesAfterLine);
            const Lines statements = Statements(form, page.lines, page.encoding);
            for (std::size_t i = 0; i < page.lines.size(); ++i) {
                const auto written = decoding::DecodeStatement(kind, statements[i], page.encoding);
                ASSERT_TRUE(written.has_value())
                    << "kind " << kind << ": " << testing::PrintToString(statements[i]);
                EXPECT_EQ(*written, page.lines[i] + lineEnd) << "kind " << kind;
            }
        }
    }
}

// As a user would: a page in a file, tarnwick-convert --exact, the script run. The page comes
// with CR LF line breaks; the script writes LF.
TEST(ConverterProgram, ExactScriptsWriteUtf8AndGb18030PagesBack) {
    REQUIRE_PROGRAM("php");
    REQUIRE_PROGRAM("perl");
    struct Page {
        const char* name;
        Lines lines;
    };
    const Page pages[] = {{"utf8.html", Utf8Corpus()}, {"gb18030.html", Gb18030Corpus()}};
    Workspace work;
    for (const Page& page : pages) {
        std::string text;
        for (const std::string& line : page.lines) {
            text += line + "\r\n";
        }
        const std::string input = Quoted(work.Write(page.name, text));
        for (const char* form : {"php", "perl"}) {
            const std::string script = Quoted((work.Dir() / form).string());
            const Result convert = RunCommand(std::string(TARNWICK_CONVERT) + " --exact --form " +
                                              form + " -o " + script + " " + input);
            ASSERT_EQ(convert.exitCode, 0) << page.name << " " << form;
            const Result run =
                RunCommand(std::string(form == std::string("php") ? "php -n " : "perl ") + script);
            EXPECT_EQ(run.exitCode, 0);
            SCOPED_TRACE(std::string(page.name) + " " + form);
            ExpectSameBytes(run.out, Written(page.lines));
        }
    }
}

TEST(ConverterProgram, ExactRefusesTextInNeitherEncoding) {
    Workspace work;
    const std::string input = Quoted(work.Write("bad.txt", "\xff\xfe\x81"));
    const Result convert =
        RunCommand(std::string(TARNWICK_CONVERT) + " --exact " + input + " 2>&1");
    EXPECT_EQ(convert.exitCode, 1);
    EXPECT_NE(convert.out.find("is neither UTF-8 nor GB18030 text."), std::string::npos)
        << convert.out;
}

}  // namespace
}  // namespace tarnwick
