/*
 * Each test runs the converter as a child process through RunConvert and compares its exit status,
 * standard output and standard error with what is expected. Short inputs are rows of one table,
 * fed through standard input to a single parameterized test; separate tests take up the help, the
 * styles and input larger than one read. Expected output is either spelled out byte for byte or
 * computed in this process by ConvertText, so the program is also held against the conversion code
 * it is built on. The tests share nothing but constant tables and can run in any order.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

#include "conversion/script_conversion.h"
#include "conversion/script_forms.h"
#include "convert_process.h"

namespace tarnwick {
namespace {

// The last line gets its CR LF too: {"a", "b"} gives "a\r\nb\r\n", and an empty list gives an
// empty array. Each line is a C string, so it ends at its first zero byte.
QByteArray CrLfLines(std::initializer_list<const char*> lines) {
    QByteArray text;
    for (const char* line : lines) {
        text.append(line).append("\r\n");
    }
    return text;
}

// Has to stay above kStreamCases, which copies it: both are built at run time, in the order in
// which they are defined.
const QByteArray kJavaScriptX = CrLfLines(
    {"<script language=\"JavaScript\">", "<!--", "document.writeln(\"x\");", "//-->", "</script>"});

struct StreamCase {
    // Also becomes the test's name, so two rows must still differ once everything but letters and
    // digits has turned into '_'.
    const char* what;
    QStringList args;
    QByteArray input;
    int exitCode;
    QByteArray out;
    // When empty, standard error must be exactly empty, not merely start with nothing.
    QByteArray err;      // the start of standard error
    bool usage = false;  // the usage follows the message
};

const StreamCase kStreamCases[] = {
    {"JavaScript by default, CR LF after every line",
     {},
     "a\"b\n",
     0,
     CrLfLines({"<script language=\"JavaScript\">", "<!--", "document.writeln(\"a\\\"b\");",
                "//-->", "</script>"}),
     ""},
    {"- is standard input", {"-"}, "x", 0, kJavaScriptX, ""},
    {"a form name in any case",
     {"--form", "PHP"},
     "x\r\ny",
     0,
     CrLfLines({"<?php", "echo \"x\\n\";", "echo \"y\\n\";", "?>"}),
     ""},
    {"--form=vb.net",
     {"--form=vb.net"},
     "q\"",
     0,
     CrLfLines({"<%", "Response.Write (\"q\"\"\");", "%>"}),
     ""},
    {"--kind 2",
     {"--kind", "2"},
     "q\"",
     0,
     CrLfLines({"<%", "Response.Write \"q\"\"\"", "%>"}),
     ""},
    {"--kind +5", {"--kind", "+5"}, "x", 0, CrLfLines({"print \"x\\n\";"}), ""},
    {"--kind 0 acts as 1", {"--kind", "0"}, "x", 0, kJavaScriptX, ""},
    {"--kind=7 acts as 1", {"--kind=7"}, "x", 0, kJavaScriptX, ""},
    {"--kind -1 acts as 1", {"--kind", "-1"}, "x", 0, kJavaScriptX, ""},
    {"a kind too large for any integer type acts as 1",
     {"--kind", "99999999999999999999999"},
     "x",
     0,
     kJavaScriptX,
     ""},
    {"CR, LF and CR LF each end a line; the last break adds none",
     {"--form", "perl"},
     "a\rb\r\nc\n\nd\n",
     0,
     CrLfLines({"print \"a\\n\";", "print \"b\\n\";", "print \"c\\n\";", "print \"\\n\";",
                "print \"d\\n\";"}),
     ""},
    {"no input: the opening and closing lines",
     {},
     "",
     0,
     CrLfLines({"<script language=\"JavaScript\">", "<!--", "//-->", "</script>"}),
     ""},
    {"no input in Perl: nothing", {"--form", "perl"}, "", 0, "", ""},
    {"a zero byte is refused",
     {},
     QByteArray("a\0b", 3),
     1,
     "",
     "File \"(standard input)\" is not a text file: it holds a zero byte.\n"},
    {"an unknown option",
     {"--bogus"},
     "x",
     2,
     "",
     "tarnwick-convert: unknown option --bogus\n",
     true},
    {"an unknown form", {"--form", "cobol"}, "x", 2, "", "tarnwick-convert: unknown form", true},
    {"a kind that is not a number",
     {"--kind", "abc"},
     "x",
     2,
     "",
     "tarnwick-convert: --kind",
     true},
    {"a kind that is not an integer",
     {"--kind", "1.5"},
     "x",
     2,
     "",
     "tarnwick-convert: --kind",
     true},
    {"an empty kind", {"--kind="}, "x", 2, "", "tarnwick-convert: --kind", true},
    {"a kind without its value",
     {"--kind"},
     "x",
     2,
     "",
     "tarnwick-convert: --kind needs a value",
     true},
    {"-o without its value", {"-o"}, "x", 2, "", "tarnwick-convert: -o needs a value", true},
    {"both --kind and --form",
     {"--kind", "2", "--form", "php"},
     "x",
     2,
     "",
     "tarnwick-convert: ",
     true},
    {"two inputs", {"a", "b"}, "x", 2, "", "tarnwick-convert: only one input", true},
    {"--version", {"--version"}, "", 0, "tarnwick-convert " TARNWICK_VERSION "\n", ""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in StreamCase's namespace;
// without it a failing case would be shown as raw bytes.
void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.what;
}

class ConvertStreamTest : public testing::TestWithParam<StreamCase> {};

TEST_P(ConvertStreamTest, GivesTheOutputAndStatus) {
    const StreamCase& c = GetParam();
    const ConvertRun run = RunConvert(c.args, {.input = c.input});
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out.toStdString(), c.out.toStdString());
    EXPECT_TRUE(run.err.startsWith(c.err)) << run.err.toStdString();
    // The line break before "Usage" means that the usage counts only after a message. Rows with
    // usage false require that it is absent.
    EXPECT_EQ(run.err.contains("\nUsage: tarnwick-convert ["), c.usage) << run.err.toStdString();
    // Every array starts with an empty one, so the startsWith check above would let stray messages
    // through in the rows that expect none.
    if (c.err.isEmpty()) {
        EXPECT_EQ(run.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvertStreamTest, testing::ValuesIn(kStreamCases),
                         [](const testing::TestParamInfo<StreamCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p) {
                                 // Test names take only letters, digits and '_': "--kind 2"
                                 // becomes "__kind_2". The cast is needed because isalnum is
                                 // undefined for negative char values.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST(ConvertHelp, GoesToStandardOutput) {
    const ConvertRun run = RunConvert({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith(
        "Usage: tarnwick-convert [--kind N | --form NAME] [--style NAME] [--exact]\n"));
    EXPECT_EQ(run.err, "");
    // Made from the form table: every form and style is there, within 80 columns.
    for (const ScriptForm& form : ScriptForms()) {
        EXPECT_TRUE(run.out.contains(QByteArray(form.name.data(), std::ssize(form.name))));
        for (const ScriptStyle& style : form.styles) {
            EXPECT_TRUE(run.out.contains(QByteArray(style.name.data(), std::ssize(style.name))))
                << style.name;
        }
    }
    for (const QByteArray& line : run.out.split('\n')) {
        EXPECT_LE(line.size(), 80) << line.toStdString();
    }
}

// A style is one of its form's; one that the form lacks is a usage error that names them.
TEST(ConvertStyles, AreChosenByNameForTheirForm) {
    const ConvertRun nowdoc = RunConvert({"--form", "php", "--style", "NOWDOC"}, {.input = "a\n"});
    EXPECT_EQ(nowdoc.exitCode, 0);
    // The page's own LF is kept, while the lines added around it end in CR LF. PHP drops the line
    // break just before the closing marker, so the extra CR LF is what goes and the page's LF
    // remains.
    EXPECT_EQ(nowdoc.out, "<?php\r\necho <<<'HTML'\r\na\n\r\nHTML;\r\n?>\r\n");
    // With no --form the style is looked up for JavaScript, the default, which is why the message
    // lists that form's styles.
    const ConvertRun wrong = RunConvert({"--style", "nowdoc"}, {.input = "a\n"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains("unknown style \"nowdoc\" for javascript (writeln,"))
        << wrong.err.toStdString();
    EXPECT_EQ(RunConvert({"--reverse", "--style", "echo"}, {.input = "a"}).exitCode, 2);
}

// The heredoc's marker is chosen while the encoding is found, from a file or from a pipe kept
// in a spool; a UTF-16 page is chosen for from its text, whose bytes hold no "HTML".
TEST(ConvertStyles, AHeredocMarkerIsChosenFromThePagesLines) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // HTML and HTML_1 each start a line here, the second after spaces and with a semicolon behind
    // it, so the first free marker is HTML_2.
    const QByteArray page = "HTML\n  HTML_1;\nx\r\n";
    QByteArray utf16 = "\xFF\xFE";
    for (const char c : page) {
        // A zero after each byte makes little-endian UTF-16 only because the page is pure ASCII.
        // The same expected bytes serve both encodings.
        utf16.append(c).append('\0');
    }
    const QByteArray expected = "<?php\r\necho <<<'HTML_2'\r\n" + page + "\r\nHTML_2;\r\n?>\r\n";
    for (const QByteArray& bytes : {page, utf16}) {
        const QString path = folder.filePath("page.html");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing writes out what QFile still buffers; the child would otherwise read an
        // incomplete page.
        file.close();
        for (const bool piped : {false, true}) {
            const ConvertRun run =
                piped ? RunConvert({"--form", "php", "--style", "nowdoc"}, {.input = bytes})
                      : RunConvert({"--form", "php", "--style", "nowdoc", path});
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(run.out, expected) << bytes.toHex(' ').constData() << (piped ? " piped" : "");
        }
    }
}

// Pieces of the input are read a MiB at a time: a CR LF, a quote and a long line that straddle
// those boundaries must come out as from the whole text at once.
TEST(ConvertStreaming, MatchesTheWholeTextConvertedAtOnce) {
    constexpr std::size_t kMiB = 1 << 20;
    std::string text;
    while (text.size() < kMiB - 1) {
        text += "<a href=\"/page.html\" title=\"\xe4\xb8\xad\">line</a>\n";
    }
    // Cuts the text to one byte short of a MiB, so that the CR added next is the last byte of the
    // first piece and its LF the first byte of the second.
    text.resize(kMiB - 1);
    text += "\r\n";
    // This line starts one byte past the first boundary and is longer than a whole piece, so it
    // also runs across the second.
    text += std::string(kMiB + 12345, 'y') + "\"" + std::string(kMiB / 2, 'z') + "\r";
    // After the long line come a line of two quotes, an empty line (the second CR belongs to the
    // CR LF) and a last line without a break.
    text += "\"\"\r\r\ntail";
    for (int kind : {1, 2}) {
        const ConvertRun run = RunConvert({"--kind", QString::number(kind)},
                                          {.input = QByteArray::fromStdString(text)});
        EXPECT_EQ(run.exitCode, 0);
        // Kinds count from 1 and the table from 0: kind 2 is entry 1.
        const ScriptForm& form = ScriptForms()[static_cast<std::size_t>(kind - 1)];
        // Compared inside EXPECT_TRUE so that a mismatch prints the kind and not megabytes of
        // text.
        EXPECT_TRUE(run.out.toStdString() == ConvertText(form, text, "\r\n")) << kind;
    }
}

TEST(ConvertStreaming, ReportsAFullStandardOutput) {
    // On Linux /dev/full opens normally and fails every write with ENOSPC, which is where the end
    // of the expected message comes from.
    const ConvertRun run = RunConvert({}, {.input = "x\n", .outputFile = "/dev/full"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Stream write error. \"(standard output)\": No space left on device.\n");
}

}  // namespace
}  // namespace tarnwick
