#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

#include "conversion/script_conversion.h"
#include "convert_process.h"

namespace tarnwick {
namespace {

struct ReverseCase {
    const char* what;
    QStringList args;
    QByteArray input;
    int exitCode;
    QByteArray out;
    QByteArray err;  // the start of standard error
};

// The text with a UTF-16LE byte-order mark.
QByteArray Utf16Le(const char16_t* text) {
    QByteArray bytes("\xff\xfe");
    for (; *text != 0; ++text) {
        bytes.append(static_cast<char>(*text & 0xFF));
        bytes.append(static_cast<char>(*text >> 8));
    }
    return bytes;
}

const ReverseCase kReverseCases[] = {
    {"Php recognised", {}, "<?php\r\necho \"a\\n\";\r\n?>\r\n", 0, "a\n", ""},
    {"the form given", {"--form", "perl"}, "print \"x\\n\";", 0, "x\n", ""},
    {"Asp writes no line break of its own",
     {"--kind", "2"},
     "<%\r\nResponse.Write \"a\"\r\nResponse.Write \"b\" & vbCrLf\r\n%>",
     0,
     "ab\r\n",
     ""},
    {"template text is written as it stands, Php taking the line end after ?>",
     {},
     "<p>\n<?php echo 'a'; ?>\n</p>\n<?php\n?>\n",
     0,
     "<p>\na</p>\n",
     ""},
    {"Asp writes the line end after %>", {}, "<%\nResponse.Write \"a\"\n%>\n", 0, "a\n", ""},
    {"a variable is refused and nothing is written",
     {},
     "print \"ok\\n\";\nprint \"$x\\n\";\n",
     1,
     "",
     "Line 2, column 8: $x is not a literal.\n"},
    {"a statement that the script's end cuts off says so",
     {"--form", "php"},
     "<?php echo \"a\"",
     1,
     "",
     "Line 1, column 15: the script ends before its statement does.\n"},
    {"a long construct is cut in the message",
     {"--form", "php"},
     "<?php echo strtoupper(\"" + QByteArray(100, 'a') + "\");",
     1,
     "",
     "Line 1, column 12: strtoupper(\"" + QByteArray(68, 'a') + "\u2026 is not a literal.\n"},
    // What the reverse does not read is the server's in a template, the browser's in JavaScript.
    {"a server construct",
     {"--form", "jsp"},
     "<%@ include file=\"a.jspf\" %>",
     1,
     "",
     "Line 1, column 1: <%@ include file=\"a.jspf\" %> runs on the server or changes the output "
     "in a way the reverse does not read.\n"},
    {"a name the browser keeps",
     {"--form", "javascript"},
     "var top = \"b\";\ndocument.write(top);",
     1,
     "",
     "Line 1, column 5: top = \"b\"; has a meaning of its own in the browser, which changes the "
     "output in a way the reverse does not read.\n"},
    {"a script in no form",
     {},
     "\n\nx = 1\n",
     1,
     "",
     "This is not a script of any of the six forms (javascript, asp, php, jsp, perl or vbnet)\n"},
    {"an empty script is an empty page", {}, "", 0, "", ""},
    // The bytes are valid GB18030, where "\xe9\\" is one character and the escape is lost.
    {"the script's encoding given",
     {"--encoding", "Windows-1252"},
     "document.write(\"R\xe9sum\xe9\\r\\n\");",
     0,
     "R\xe9sum\xe9\r\n",
     ""},
    {"an encoding that does not read the bytes",
     {"--encoding", "UTF-8"},
     "document.write(\"R\xe9sum\xe9\\r\\n\");",
     1,
     "",
     "\"(standard input)\" is not a script in UTF-8"},
    {"an unclosed comment is named so",
     {"--form", "php"},
     "<?php\n/* note",
     1,
     "",
     "Line 2, column 1: /* note is not closed.\n"},
    {"an unterminated string is named so",
     {"--form", "javascript"},
     "document.write(\"a);",
     1,
     "",
     "Line 1, column 16: the string \"a); is not closed.\n"},
    {"an escape that names no character is named so",
     {"--form", "javascript"},
     "document.write(\"\\u{110000}\");",
     1,
     "",
     "Line 1, column 17: \\u{110000} names no character that the script's encoding has.\n"},
    {"Perl prints no byte-order mark of its script", {}, "\xEF\xBB\xBFprint \"x\";", 0, "x", ""},
    {"JavaScript prints no byte-order mark of its script",
     {},
     "\xEF\xBB\xBF"
     "document.write(\"x\");",
     0,
     "x",
     ""},
    {"Php prints the byte-order mark before its tag",
     {},
     "\xEF\xBB\xBF<?php echo 'x';",
     0,
     "\xEF\xBB\xBFx",
     ""},
    {"GB18030: byte escapes come back as their bytes, characters stay",
     {"--form", "php"},
     "<?php echo \"\\x81\\x5c\xd6\xd0\";",
     0,
     "\x81\x5c\xd6\xd0",
     ""},
    {"GB18030: an escape names a character in GB18030",
     {},
     "document.write(\"\\u4e2d\xd6\xd0\");",
     0,
     "\xd6\xd0\xd6\xd0",
     ""},
    {"GB18030: the message shows the line's characters",
     {},
     "print \"\xd6\xd0$x\";",
     1,
     "",
     "Line 1, column 9: $x is not a literal.\n"},
    {"a zero byte is refused",
     {},
     QByteArray("print \"\0\";", 10),
     1,
     "",
     "File \"(standard input)\" is not a text file: it holds a zero byte.\n"},
    {"Windows-1252: every byte is a character, ChrW names one",
     {},
     "<%Response.Write(\"caf\xe9 \" & ChrW(&H201C))%>",
     0,
     "caf\xe9 \x93",
     ""},
    {"UTF-16: the page in UTF-8",
     {},
     QByteArray("\xff\xfep\0r\0i\0n\0t\0 \0\"\0\x2d\x4e\"\0;\0", 22),
     0,
     "\xe4\xb8\xad",
     ""},
    {"UTF-16 with a lone surrogate is refused as the converter refuses it",
     {},
     QByteArray("\xff\xfep\0r\0i\0n\0t\0 \0\"\0\x00\xd8\"\0;\0", 22),
     1,
     "",
     "File \"(standard input)\" starts with a UTF-16 byte-order mark but is not UTF-16 text.\n"},
    // Where nothing names the encoding, another that the bytes are text in must give the same
    // page, or the reverse cannot know which the script is in.
    {"GB18030 and Windows-1252 read a byte after one above 0x7F differently",
     {},
     "document.write(\"R\xe9sum\xe9\\r\\n\");",
     1,
     "",
     "\"(standard input)\" writes one page read as GB18030 and another read as Windows-1252, "
     "and names neither: give its encoding with --encoding.\n"},
    {"raw bytes and byte escapes write the same bytes in either",
     {},
     "<?php\r\necho \"R\xe9sum\xe9\\r\\n\\xe9\";\r\n?>\r\n",
     0,
     "R\xe9sum\xe9\r\n\xe9",
     ""},
    {"an ASCII script whose escape names a character above ASCII",
     {},
     "<%\r\nResponse.Write (\"\" & ChrW(&H201C) & \"\")\r\n%>",
     1,
     "",
     "\"(standard input)\" writes one page read as UTF-8 and another read as GB18030, and names "
     "neither: give its encoding with --encoding.\n"},
    {"an ASCII script with its encoding given",
     {"--encoding", "Windows-1252"},
     "<%\r\nResponse.Write (\"\" & ChrW(&H201C) & \"\")\r\n%>",
     0,
     "\x93",
     ""},
    {"Php's \\u{} writes UTF-8 whatever the script is in",
     {},
     "<?php echo \"\\u{e9}\";",
     0,
     "\xc3\xa9",
     ""},
    // Jsp's page directive and Asp's CodePage name the encoding the server reads and writes in.
    {"Jsp's ISO-8859-1 comes before the bytes' GB18030 and writes escapes as their bytes",
     {},
     "<%@ page pageEncoding=\"ISO-8859-1\" contentType=\"text/html; charset=ISO-8859-1\" %>"
     "R\xe9sum\xe9<% out.write(\"\\u0081\\u00e9\"); %>",
     0,
     "R\xe9sum\xe9\x81\xe9",
     ""},
    // Jasper takes a form feed or a vertical tab between attributes for a space, as the
    // reverse's reading of the directive does; the encoding is read from the same reading.
    {"Jsp's encoding named after a form feed is read",
     {},
     "<%@ page\fpageEncoding=\"ISO-8859-1\" %><% out.write(\"\\u00e9\"); %>",
     0,
     "\xe9",
     ""},
    // Jasper writes text this short a UTF-16 unit at a time, each half of a pair as "?".
    {"Jsp: a short piece of GB18030 text past U+FFFF is refused",
     {},
     "<%@ page pageEncoding=\"GB18030\" %>a\x94\x39\xfc\x36",
     1,
     "",
     "Line 1, column 35: "},
    {"Jsp: a longer one is read",
     {},
     "<%@ page pageEncoding=\"GB18030\" %>ab\x94\x39\xfc\x36",
     0,
     "ab\x94\x39\xfc\x36",
     ""},
    {"Jsp's contentType alone names the encoding",
     {},
     "<%@ page contentType=\"text/html;charset=UTF-8\" %><% out.write(\"\\u00e9\"); %>",
     0,
     "\xc3\xa9",
     ""},
    {"Jsp: a character ISO-8859-1 has not is refused",
     {},
     "<%@ page pageEncoding=\"ISO-8859-1\" %><% out.write(\"\\u201c\"); %>",
     1,
     "",
     "Line 1, column 52: \\u201c names no character"},
    {"Jsp: read in one encoding and written in another",
     {},
     "<%@ page pageEncoding=\"UTF-8\" contentType=\"text/html; charset=ISO-8859-1\" %>x",
     1,
     "",
     "Line 1, column 31: contentType="},
    {"Jsp: an encoding the reverse does not read",
     {},
     "<%@ page pageEncoding=\"Shift_JIS\" %>x",
     1,
     "",
     "Line 1, column 10: pageEncoding=\"Shift_JIS\""},
    // Tomcat takes Java's other names for these, and writes the same bytes.
    {"Jsp's latin1 and ISO8859_1 are ISO-8859-1",
     {},
     "<%@ page pageEncoding=\"latin1\" contentType=\"text/html; charset=ISO8859_1\" %>"
     "R\xe9sum\xe9\x81<% out.write(\"\\u0081\\u00e9\"); %>",
     0,
     "R\xe9sum\xe9\x81\x81\xe9",
     ""},
    {"Jsp's UTF8 is UTF-8",
     {},
     "<%@ page pageEncoding=\"utf8\" %>\xc3\xa9<% out.write(\"\\u00e9\"); %>",
     0,
     "\xc3\xa9\xc3\xa9",
     ""},
    // Tomcat takes these too, but prints "?" for the five bytes windows-1252 leaves out and for
    // a GB18030 character of four bytes under GBK, which the reverse would copy.
    {"Jsp: windows-1252 is refused",
     {},
     "<%@ page pageEncoding=\"windows-1252\" %>a\x81",
     1,
     "",
     "Line 1, column 10: pageEncoding=\"windows-1252\""},
    {"Jsp: GBK is refused",
     {},
     "<%@ page contentType=\"text/html; charset=GBK\" %>a\x81\x30\x81\x30",
     1,
     "",
     "Line 1, column 10: contentType="},
    {"Jsp: a charset name with a space around it is refused",
     {},
     "<%@ page pageEncoding=\" UTF-8\" %>x",
     1,
     "",
     "Line 1, column 10: pageEncoding="},
    {"Jsp without a directive: its container decides what an escape writes",
     {},
     "<% out.write(\"\\u00e9\"); %>",
     1,
     "",
     "Line 1, column 4: out.write(\"\\u00e9\"); %> writes text that is not ASCII, and the script "
     "does not name the charset"},
    {"Jsp without a directive, its escapes ASCII and its other bytes in a comment",
     {},
     "<%-- \xc3\xa9 --%>A<% out.write(\"\\u0041\"); %>",
     0,
     "AA",
     ""},
    {"a directive inside a Jsp comment names nothing",
     {},
     "<%-- <%@ page pageEncoding=\"UTF-8\" %> --%><% out.write(\"\\u00e9\"); %>",
     1,
     "",
     "Line 1, column 46: out.write("},
    // Jasper reads a page in ISO-8859-1 where nothing names its encoding, and sends it in the
    // one the server's web.xml names (UTF-8 in Debian's Tomcat, ISO-8859-1 in the Servlet
    // default): only ASCII is known.
    {"Jsp without a directive, text above ASCII",
     {"--form", "jsp"},
     "<meta charset=\"utf-8\">\n<p>\xc3\xa9</p>\n",
     1,
     "",
     "Line 2, column 4: \xc3\xa9</p>"},
    {"Jsp without a directive, ASCII only",
     {"--form", "jsp"},
     "<p>a</p>\n<% out.print(\"b\"); %>\n",
     0,
     "<p>a</p>\nb\n",
     ""},
    {"Jsp without a directive, a variable's text above ASCII written after more text",
     {"--form", "jsp"},
     "<% String v = \"\xc3\xa9\"; %>bbbb<% out.print(v); %>",
     1,
     "",
     "Line 1, column 17: \"; %>bbbb<% out.print(v); %> writes text that is not ASCII"},
    {"Jsp: a content type without a charset names nothing",
     {},
     "<%@ page contentType=\"text/xml\" %>\n<p>\xc3\xa9</p>\n",
     1,
     "",
     "Line 2, column 4: \xc3\xa9</p> writes text that is not ASCII"},
    {"Jsp: a charset not in lowercase names only what the page is sent in",
     {},
     "<%@ page contentType=\"text/html;CHARSET=utf-8\" %>\n<p>\xc3\xa9</p>\n",
     1,
     "",
     "Line 2, column 4: \xc3\xa9</p> writes text that is not ASCII"},
    {"Jsp: Charset= likewise",
     {},
     "<%@ page contentType=\"TEXT/HTML; Charset=UTF-8\" %>\n<p>\xc3\xa9</p>\n",
     1,
     "",
     "Line 2, column 4: \xc3\xa9</p> writes text that is not ASCII"},
    {"Jsp: pageEncoding names what the page is sent in too",
     {},
     "<%@ page pageEncoding=\"UTF-8\" contentType=\"text/html\" %>\n<p>\xc3\xa9</p>\n",
     0,
     "\n<p>\xc3\xa9</p>\n",
     ""},
    {"Jsp: a byte order mark names UTF-8, and is not sent",
     {"--form", "jsp"},
     "\xef\xbb\xbf<p>\xc3\xa9</p>\n",
     0,
     "<p>\xc3\xa9</p>\n",
     ""},
    {"Jsp: a byte order mark with a short content type that names no charset",
     {"--form", "jsp"},
     "\xef\xbb\xbf<%@ page contentType=\"a/b\" %>x",
     0,
     "x",
     ""},
    {"Jsp: a byte order mark against pageEncoding fails the page",
     {},
     "\xef\xbb\xbf<%@ page pageEncoding=\"ISO-8859-1\" %>\n<p>\xc3\xa9</p>\n",
     1,
     "",
     "Line 1, column 11: pageEncoding=\"ISO-8859-1\" %> is an error"},
    {"Jsp: a byte order mark read as UTF-8 and a page sent in ISO-8859-1",
     {},
     "\xef\xbb\xbf<%@ page contentType=\"text/html; charset=ISO-8859-1\" %>\n<p>\xc3\xa9</p>\n",
     1,
     "",
     "Line 1, column 11: contentType="},
    // Jasper puts an expression in out.print(...); on its line.
    {"Jsp: a line comment that runs to the end of an expression takes the call's end",
     {"--form", "jsp"},
     "<%= \"a\" // c %>\n",
     1,
     "",
     "Line 1, column 9: // c %> is an error"},
    {"Jsp: one before a line end in an expression",
     {"--form", "jsp"},
     "<%= \"a\" // c\n%>\n",
     0,
     "a\n",
     ""},
    // Jasper looks for the page's encoding in every "<%@ page" outside its comments.
    {"Jsp: a page directive in a string",
     {"--form", "jsp"},
     "<% out.print(\"<%@ page import=\\\"x.y\\\" %\\>\"); %>\n",
     1,
     "",
     "Line 1, column 15: <%@ page import="},
    {"Jsp: an include directive in a string is text",
     {"--form", "jsp"},
     "<% out.print(\"<%@ include file=\\\"x.y\\\" %\\>\"); %>\n",
     0,
     "<%@ include file=\"x.y\" %>\n",
     ""},
    {"Jsp: a page directive in a Jsp comment is none",
     {"--form", "jsp"},
     "<%-- <%@ page import=\\\"x.y\\\" %> --%>a\n",
     0,
     "a\n",
     ""},
    {"php: a heredoc's end indented by tabs and spaces",
     {},
     "<?php echo <<<EOT\n \ta\n \tEOT;\n",
     1,
     "",
     "Line 3, column 1: EOT; is an error"},
    {"php: a heredoc line less indented than its end",
     {},
     "<?php echo <<<EOT\n  a\n b\n  EOT;\n",
     1,
     "",
     "Line 3, column 1: b is an error"},
    {"php: a heredoc indented by tabs alone",
     {},
     "<?php echo <<<EOT\n\t\ta\n\t\t b\n\t\tEOT;\n",
     0,
     "a\n b",
     ""},
    {"php prints a decimal integer's digits",
     {},
     "<?php $rate = 100; echo 1, \" \" . 42 . \"\\n\", 9223372036854775807;\n",
     0,
     "1 42\n9223372036854775807",
     ""},
    {"php: a float is refused", {}, "<?php echo 1.50;\n", 1, "", "Line 1, column 12: 1 is not"},
    {"php: an octal integer is refused", {}, "<?php echo 017;\n", 1, "", "Line 1, column 12: 017"},
    {"php: an integer past PHP_INT_MAX is a float",
     {},
     "<?php echo 9223372036854775808;\n",
     1,
     "",
     "Line 1, column 12: 9223372036854775808"},
    {"a UTF-16 Jsp script that names no charset is answered in UTF-16",
     {"--form", "jsp"},
     Utf16Le(u"<p>a</p>\n"),
     1,
     "",
     "Line 1, column 1: \"(standard input)\" is saved in UTF-16 and names no charset"},
    {"php does not read UTF-16",
     {"--form", "php"},
     Utf16Le(u"<?php echo \"a\";\n"),
     1,
     "",
     "Line 1, column 1: \"(standard input)\" is saved in UTF-16, which php does not read"},
    {"perl reads UTF-16", {"--form", "perl"}, Utf16Le(u"print \"a\\n\";\n"), 0, "a\n", ""},
    {"a UTF-16 script's page is UTF-8 by rule",
     {},
     Utf16Le(u"document.write(\"\\u00e9\");"),
     0,
     "\xc3\xa9",
     ""},
    {"a UTF-16 Jsp script that says so is read as the UTF-8 it becomes",
     {},
     Utf16Le(u"<%@ page pageEncoding=\"UTF-16\" %><% out.write(\"\\u00e9\"); %>"),
     0,
     "\xc3\xa9",
     ""},
    {"a script that says UTF-16 and is not",
     {},
     "<%@ page pageEncoding=\"UTF-16\" %>x",
     1,
     "",
     "\"(standard input)\" is not a script in UTF-16"},
    {"--encoding against the script's own",
     {"--encoding", "UTF-8"},
     "<%@ page pageEncoding=\"ISO-8859-1\" %>x",
     1,
     "",
     "\"(standard input)\" declares its encoding as ISO-8859-1, which its server reads it in, not "
     "UTF-8.\n"},
    {"Asp's CodePage 1252",
     {},
     "<%@ CodePage=1252 %><% Response.Write ChrW(&H201C) %>",
     0,
     "\x93",
     ""},
    {"Asp's CodePage 65001",
     {},
     "<%@ CodePage=65001 %><% Response.Write ChrW(&H201C) %>",
     0,
     "\xe2\x80\x9c",
     ""},
    {"Asp's CodePage 936 writes another character than GB18030 for some",
     {},
     "<%@ CodePage=936 %><% Response.Write ChrW(&H201C) %>",
     1,
     "",
     "Line 1, column 38: ChrW(&H201C) %> names no character"},
    {"--exact has no meaning", {"--exact"}, "", 2, "", "tarnwick-convert: --exact has no meaning"},
    {"--keep-code: a template that prints the same",
     {"--keep-code"},
     "<?php\nforeach ($a as $x) {\n  echo \"<li>\" . $x . \"</li>\\n\";\n}\n",
     0,
     "<?php foreach ($a as $x) {\n  ?><li><?= $x ?></li>\n<?php }\n?>\n",
     ""},
    {"--keep-code: a refusal names its place",
     {"--keep-code", "--form", "jsp"},
     "<% out.print(x);",
     1,
     "",
     "Line 1, column 1: <% out.print(x); is not closed.\n"},
    {"--keep-code of a recognised script of no template form",
     {"--keep-code"},
     "print \"a\";\n",
     2,
     "",
     "tarnwick-convert: --keep-code: only asp, php, jsp or vbnet scripts can be kept as templates; "
     "this one is perl\n"},
    {"--keep-code of a form given that is no template",
     {"--keep-code", "--form", "js"},
     "",
     2,
     "",
     "tarnwick-convert: --keep-code: only asp, php, jsp or vbnet scripts can be kept as templates; "
     "this one is javascript\n"},
};

// GoogleTest finds this by argument-dependent lookup and shows the row's description for a failed
// case.
void PrintTo(const ReverseCase& c, std::ostream* os) {
    *os << c.what;
}

class ReverseStreamTest : public testing::TestWithParam<ReverseCase> {};

TEST_P(ReverseStreamTest, GivesTheTextAndStatus) {
    const ReverseCase& c = GetParam();
    QStringList args{"--reverse"};
    args += c.args;
    const ConvertRun run = RunConvert(args, {.input = c.input});
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out.toStdString(), c.out.toStdString());
    // An empty err is a prefix of anything, so rows that expect silence need the exact comparison
    // below.
    EXPECT_TRUE(run.err.startsWith(c.err)) << run.err.toStdString();
    if (c.err.isEmpty()) {
        EXPECT_EQ(run.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReverseStreamTest, testing::ValuesIn(kReverseCases),
                         [](const testing::TestParamInfo<ReverseCase>& info) {
                             // The row's index names the test because GoogleTest allows only
                             // letters, digits and underscores here, and the descriptions hold
                             // spaces.
                             return "case" + std::to_string(info.index);
                         });

class ReverseFilesTest : public testing::Test {
  protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // The file is flushed and closed when it goes out of scope, so a converter started afterwards
    // reads it whole. A failed assertion here leaves only Write, not the test that called it.
    void Write(const QString& name, const QByteArray& bytes) const {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray Read(const QString& name) const {
        QFile file(Path(name));
        // The marker keeps a file that cannot be opened apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    QTemporaryDir dir_;
};

// Every form, there and back: the exact script of a page written by tarnwick-convert, then
// reversed by it from a file (read twice) and from standard input (held).
TEST_F(ReverseFilesTest, AnExactScriptComesBackAsItsPage) {
    const QByteArray page =
        "<p class=\"x\">say \"hi\" \\n $x @y %> </script> \xe4\xb8\xad\xe6\x96\x87</p>\n\n\tend\n";
    Write("page.html", page);
    for (const char* form : {"javascript", "asp", "php", "jsp", "perl", "vbnet"}) {
        SCOPED_TRACE(form);
        // Must succeed before going on: the file name is reused, and a script left by the previous
        // form would otherwise be reversed.
        ASSERT_EQ(RunConvert({"--exact", "--form", form, "-o", Path("script"), Path("page.html")})
                      .exitCode,
                  0);
        const ConvertRun fromFile =
            RunConvert({"--reverse", "-o", Path("back.html"), Path("script")});
        EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
        const ConvertRun fromStream = RunConvert({"--reverse"}, {.input = Read("script")});
        EXPECT_EQ(fromStream.out, Read("back.html"));
        // The script may print text of its own after the page; TextAfterClosing gives it for this
        // form. It is appended with its length because a string_view need not end in a zero byte.
        QByteArray expected = page;
        const std::string_view after =
            TextAfterClosing(FormNamed(form)->DialectFor(Escaping::Exact));
        expected.append(after.data(), static_cast<qsizetype>(after.size()));
        EXPECT_EQ(Read("back.html").toStdString(), expected.toStdString());
    }
}

// A Windows-1252 page whose bytes are also GB18030: each form's exact script comes back as the
// page without its encoding given, where its escapes are bytes or its directive names it; the
// JavaScript one, whose escapes GB18030 would swallow, is refused without it.
TEST_F(ReverseFilesTest, AWindows1252PageComesBackOrIsRefusedWithoutItsEncoding) {
    const QByteArray page = "R\xe9sum\xe9\r\n\"x\" \xe9\r\n";
    Write("page.html", page);
    for (const char* form : {"javascript", "asp", "php", "jsp", "perl", "vbnet"}) {
        SCOPED_TRACE(form);
        ASSERT_EQ(RunConvert({"--exact", "--form", form, "-o", Path("script"), Path("page.html")})
                      .exitCode,
                  0);
        QByteArray expected = page;
        const std::string_view after =
            TextAfterClosing(FormNamed(form)->DialectFor(Escaping::Exact));
        expected.append(after.data(), static_cast<qsizetype>(after.size()));
        const ConvertRun guessed = RunConvert({"--reverse", Path("script")});
        if (std::string_view(form) == "javascript") {
            EXPECT_EQ(guessed.exitCode, 1);
            EXPECT_TRUE(guessed.err.contains("give its encoding with --encoding"))
                << guessed.err.toStdString();
            EXPECT_EQ(guessed.out, "");
        } else {
            EXPECT_EQ(guessed.exitCode, 0) << guessed.err.toStdString();
            EXPECT_EQ(guessed.out.toStdString(), expected.toStdString());
        }
        const ConvertRun given = RunConvert(
            {"--reverse", "--encoding", "Windows-1252", "-o", Path("back.html"), Path("script")});
        EXPECT_EQ(given.exitCode, 0) << given.err.toStdString();
        EXPECT_EQ(Read("back.html").toStdString(), expected.toStdString());
    }
}

TEST_F(ReverseFilesTest, ARefusedScriptLeavesTheOutputAsItWas) {
    Write("script.pl", "print \"a\\n\";\nprint \"@list\";\n");
    Write("page.html", "an older page\n");
    const ConvertRun run = RunConvert({"--reverse", "-o", Path("page.html"), Path("script.pl")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Line 2, column 8: @list is not a literal.\n");
    EXPECT_EQ(Read("page.html"), "an older page\n");
}

// A server runs a file by its name's ending, so the name decides the form before the text does,
// and --form before the name.
TEST_F(ReverseFilesTest, TheFileNameNamesTheFormAServerRunsItAs) {
    struct NameCase {
        const char* name;
        QByteArray script;
        QStringList options;
        int exitCode;
        QByteArray out;
    };
    const QByteArray plainPage = "<html><body>\n<p>x</p>\n</body></html>\n";
    // What vb.net's own lines look like, and a statement classic Asp's VBScript does not compile.
    const QByteArray semicolonLine = "<%\nResponse.Write (\"a\");\n%>\n";
    const QByteArray scriptBlock =
        "<script language=\"JavaScript\">\r\n<!--\r\ndocument.writeln(\"a\");\r\n//-->\r\n"
        "</script>\r\n";
    const NameCase cases[] = {
        {"page.php", plainPage, {}, 0, plainPage},
        {"PAGE.PHP", plainPage, {}, 0, plainPage},
        {"page.asp", plainPage, {}, 0, plainPage},
        {"page.html", plainPage, {}, 1, ""},
        {"page.aspx", semicolonLine, {}, 0, "a\n"},
        {"page.asp", semicolonLine, {}, 1, ""},
        {"page.asp", semicolonLine, {"--form", "vbnet"}, 0, "a\n"},
        {"page.txt", semicolonLine, {}, 0, "a\n"},
        // A .js file runs as JavaScript of its own, where the form's own <script> lines are a
        // syntax error; the same lines elsewhere are a page, whatever form the server runs.
        {"page.js", scriptBlock, {}, 1, ""},
        {"page.js", scriptBlock, {"--form", "javascript"}, 1, ""},
        {"page.txt", scriptBlock, {}, 0, "a\n"},
        {"page.html", scriptBlock, {"--form", "javascript"}, 0, "a\n"},
        {"page.php", scriptBlock, {"--form", "javascript"}, 0, "a\n"},
        {"page.js", "document.writeln(\"a\");\r\n", {}, 0, "a\n"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.script.toStdString());
        Write(c.name, c.script);
        const QStringList args = QStringList{"--reverse"} + c.options + QStringList{Path(c.name)};
        const ConvertRun run = RunConvert(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(run.out.toStdString(), c.out.toStdString());
    }
}

TEST_F(ReverseFilesTest, AScriptBlockSavedAsAJsFileIsRefusedAtItsTag) {
    Write("out.js",
          "<script language=\"JavaScript\">\r\ndocument.writeln(\"a\");\r\n</script>\r\n");
    const ConvertRun run = RunConvert({"--reverse", Path("out.js")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.toStdString(),
              "Line 1, column 1: <script language=\"JavaScript\"> is HTML in JavaScript of its own "
              "(a .js file, or a script that starts with its code), where it is a syntax error: "
              "the script would not run as written.\n");
    EXPECT_TRUE(run.out.isEmpty());
}

// A refusal on the last line writes none of what came before it. Into a pipe, or a file open to
// append, the page waits until the script's end, in memory and then in the temporary folder,
// also when -o names standard output; a regular file that standard output writes at its end
// gets the page as it is read, and is cut back to where it ended.
TEST_F(ReverseFilesTest, ARefusalAtTheEndWritesNothingToStandardOutput) {
    const std::string page(std::size_t{3} << 20, 'x');
    const std::string script = ConvertText(*FormNamed("php"), page + "\n", "\n", Escaping::Exact);
    Write("late.php", QByteArray::fromStdString(script + "<?php echo date(\"Y\");\n"));
    for (const bool piped : {false, true}) {
        SCOPED_TRACE(piped);
        const ConvertRun run = piped ? RunConvert({"--reverse"}, {.input = Read("late.php")})
                                     : RunConvert({"--reverse", Path("late.php")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("is not a literal")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.size();
    }
    const ConvertRun named = RunConvert({"--reverse", "-o", "/dev/stdout", Path("late.php")});
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_TRUE(named.out.isEmpty()) << named.out.size();
    for (const bool append : {false, true}) {
        for (const char* output : {"", "/dev/stdout"}) {
            SCOPED_TRACE(std::string(append ? ">> " : "> ") + output);
            Write("out", "an older page\n");
            QStringList args{"--reverse", Path("late.php")};
            if (*output != '\0') {
                args << "-o" << output;
            }
            const ConvertRun run =
                RunConvert(args, {.outputFile = Path("out"), .appendOutput = append});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(Read("out"), append ? "an older page\n" : "");
        }
    }
}

// The encoding is checked in the same reading as the script is reversed, on the guess its first
// megabyte gives: a byte after it that is no UTF-8 starts the reading over, and what standard
// output or -o was given of the first reading is taken back.
TEST_F(ReverseFilesTest, AByteThatLowersTheEncodingLateStartsTheReadingOver) {
    std::string page;
    while (page.size() < (std::size_t{2} << 20)) {
        page += "<p>ascii only, for longer than the guess is made from</p>\n";
    }
    page += "R\xe9sum\xe9 \xd6\xd0\n";
    Write("late.php",
          QByteArray::fromStdString(ConvertText(*FormNamed("php"), page, "\n", Escaping::Exact,
                                                LineEncoding::Windows1252)));
    const ConvertRun captured = RunConvert({"--reverse", Path("late.php")});
    EXPECT_EQ(captured.exitCode, 0) << captured.err.toStdString();
    EXPECT_TRUE(captured.out.toStdString() == page);
    const ConvertRun toFile =
        RunConvert({"--reverse", Path("late.php")}, {.outputFile = Path("out")});
    EXPECT_EQ(toFile.exitCode, 0) << toFile.err.toStdString();
    EXPECT_TRUE(Read("out").toStdString() == page);
    const ConvertRun named = RunConvert({"--reverse", "-o", Path("back.html"), Path("late.php")});
    EXPECT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_TRUE(Read("back.html").toStdString() == page);
    // A zero byte there is no text, whatever the reading found before it.
    Write("zero.php", Read("late.php") + QByteArray("<?php echo \"a\0b\";\n", 18));
    const ConvertRun zero =
        RunConvert({"--reverse", Path("zero.php")}, {.outputFile = Path("out")});
    EXPECT_EQ(zero.exitCode, 1);
    EXPECT_TRUE(zero.err.contains("holds a zero byte")) << zero.err.toStdString();
    EXPECT_EQ(Read("out").size(), 0);
}

// Larger than the pieces it is read and written in, with a line across every boundary.
TEST_F(ReverseFilesTest, AScriptLargerThanItsPiecesStreams) {
    constexpr std::size_t kMiB = 1 << 20;
    std::string page;
    while (page.size() < 3 * kMiB) {
        page += "<a href=\"/page.html\" title=\"\xe4\xb8\xad\">line \\ $x</a>\n";
    }
    page += std::string(kMiB + 7, 'y') + "\n";
    // The script has CRLF line ends while the page has LF, so the comparisons also show that the
    // script's own line ends do not get into the page.
    const std::string script = ConvertText(*FormNamed("php"), page, "\r\n", Escaping::Exact);
    Write("page.php", QByteArray::fromStdString(script));
    const ConvertRun fromFile = RunConvert({"--reverse", Path("page.php")});
    EXPECT_EQ(fromFile.exitCode, 0);
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
    EXPECT_TRUE(fromFile.out.toStdString() == page);
    const ConvertRun fromStream =
        RunConvert({"--reverse", "--form", "php"}, {.input = QByteArray::fromStdString(script)});
    EXPECT_TRUE(fromStream.out.toStdString() == page);
}

// The input is opened once: a link moved to another file while the page is being written
// changes nothing. The converter writes into a pipe that is not read until it is full, so it
// waits there while the file changes: into a pipe, which cannot take back what it was given, the
// script is already read whole by then (its page waits in a spool), -o /dev/stdout too. A full
// pipe, not a time, so that a slow machine changes the file no sooner.
TEST_F(ReverseFilesTest, TheInputIsReadFromTheDescriptorOpenedOnce) {
    // FIONREAD on standard input, polled until a pipe's 64 KiB are waiting (or a minute passed).
    const QString kUntilThePipeIsFull = QStringLiteral(
        "perl -e 'for (1 .. 6000) { my $n = pack(\"L\", 0); ioctl(STDIN, 0x541B, $n); "
        "last if unpack(\"L\", $n) >= 65536; select(undef, undef, undef, 0.01) }'");
    std::string page;
    while (page.size() < (std::size_t{4} << 20)) {
        page += "<p>a line of the page, long enough to fill the pipe</p>\n";
    }
    Write("page.php",
          QByteArray::fromStdString(ConvertText(*FormNamed("php"), page, "\n", Escaping::Exact)));
    Write("other.php", "<?php echo 'x';");
    const auto run = [&](const QString& input, const QString& change, const QString& output) {
        const QString command =
            QStringLiteral(
                "'%1' --reverse %7 '%2' 2>'%3' | { %8; %4; cat; } >'%5'; echo "
                "${PIPESTATUS[0]} >'%6'")
                .arg(QStringLiteral(TARNWICK_CONVERT), Path(input), Path("err"), change,
                     Path("out"), Path("status"), output, kUntilThePipeIsFull);
        Write("run.sh", command.toUtf8());
        return std::system(("bash '" + Path("run.sh").toStdString() + "'").c_str());
    };
    ASSERT_EQ(std::system(("ln -s page.php '" + Path("link.php").toStdString() + "'").c_str()), 0);
    ASSERT_EQ(run("link.php", "ln -sfn other.php '" + Path("link.php") + "'", ""), 0);
    EXPECT_EQ(Read("status"), "0\n");
    EXPECT_TRUE(Read("out").toStdString() == page);

    const QByteArray script = Read("page.php");
    ASSERT_EQ(run("page.php", ": >'" + Path("page.php") + "'", ""), 0);
    EXPECT_EQ(Read("status"), "0\n");
    EXPECT_TRUE(Read("out").toStdString() == page);

    Write("page.php", script);
    ASSERT_EQ(run("page.php", ": >'" + Path("page.php") + "'", "-o /dev/stdout"), 0);
    EXPECT_EQ(Read("status"), "0\n");
    EXPECT_TRUE(Read("out").toStdString() == page);
}

// A file cut short while it is read is reported, not read past its end, and what standard
// output, a regular file, was given of its page is taken back. The converter is stopped once it
// has written a part, the script is cut, and it goes on.
TEST_F(ReverseFilesTest, AFileCutShortWhileReadIsReportedAndItsPageTakenBack) {
    std::string page;
    while (page.size() < (std::size_t{64} << 20)) {
        page += "<p class=\"x\">a line of the page, long enough to be caught</p>\n";
    }
    Write("page.php",
          QByteArray::fromStdString(ConvertText(*FormNamed("php"), page, "\n", Escaping::Exact)));
    const QByteArray script = Read("page.php");
    const QString wait = QStringLiteral(R"sh(dir='%2'
nice -n 19 '%1' --reverse "$dir/page.php" >"$dir/out" 2>"$dir/err" & pid=$!
caught=late
while kill -0 $pid 2>/dev/null; do
    size=$(stat -c %s "$dir/out" 2>/dev/null || echo 0)
    if [ "$size" -ge $((4 << 20)) ]; then
        kill -STOP $pid 2>/dev/null || break
        size=$(stat -c %s "$dir/out")
        [ "$size" -lt $((48 << 20)) ] && caught=caught
        : >"$dir/page.php"
        kill -CONT $pid 2>/dev/null
        break
    fi
done
wait $pid; echo $? >"$dir/status"; echo $caught >"$dir/caught"
)sh")
                             .arg(QStringLiteral(TARNWICK_CONVERT), dir_.path());
    Write("run.sh", wait.toUtf8());
    bool caught = false;
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
        Write("page.php", script);
        ASSERT_EQ(std::system(("bash '" + Path("run.sh").toStdString() + "'").c_str()), 0);
        caught = Read("caught") == "caught\n";
    }
    ASSERT_TRUE(caught) << "the converter was never caught while reading";
    EXPECT_EQ(Read("status"), "1\n");
    EXPECT_EQ(Read("err"),
              "File \"" + Path("page.php").toUtf8() + "\" changed while it was read.\n");
    EXPECT_EQ(Read("out").size(), 0);
}

// A device that never ends is read up to its first zero byte, as the forward direction does.
TEST(ReverseDevices, AZeroDeviceIsRefusedAtItsFirstZeroByte) {
    // If the converter read on without stopping, RunConvert would kill it after its default 60
    // seconds and exitCode would stay -1.
    const ConvertRun run = RunConvert({"--reverse", "/dev/zero"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "File \"/dev/zero\" is not a text file: it holds a zero byte.\n");
}

TEST(ReverseKeepCode, WithoutReverseIsAUsageError) {
    const ConvertRun run = RunConvert({"--keep-code"}, {.input = "<?php echo 'a';"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith("tarnwick-convert: --keep-code works only with --reverse\n"));
    EXPECT_EQ(run.out, "");
}

TEST(ReverseHelp, NamesTheOption) {
    const ConvertRun run = RunConvert({"--help"});
    EXPECT_TRUE(run.out.contains(
        "\n       tarnwick-convert --reverse [--keep-code] [--kind N | --form NAME]"));
    // The line break and two spaces ask for an entry of its own in the option list, which the
    // mention in the synopsis does not satisfy.
    EXPECT_TRUE(run.out.contains("\n  --keep-code "));
}

}  // namespace
}  // namespace tarnwick
