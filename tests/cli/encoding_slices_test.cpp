#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "convert_process.h"

namespace tarnwick {
namespace {

enum class Text { Utf8, Gb18030, Ascii };

// A page of `bytes` lines holding U+2028 (but for ASCII), which exact JavaScript writes as
// \u2028 where the page is read as UTF-8 or GB18030 and leaves as it is in Windows-1252.
QByteArray Page(qsizetype bytes, Text text) {
    const QByteArray line =
        text == Text::Gb18030
            ? QByteArray("<p class=\"x\">\xcf\xc2\xd2\xbb\x81\x36\xa6\x35 t</p>\n")
        : text == Text::Utf8 ? QByteArray("<p class=\"x\">\xe4\xb8\x8b\xe2\x80\xa8 t</p>\n")
                             : QByteArray("<p class=\"x\">a t</p>\n");
    QByteArray page;
    page.reserve(bytes + line.size());
    while (page.size() < bytes) {
        page.append(line);
    }
    return page;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

constexpr qsizetype kSize = 26 << 20;  // three slices after the first read

struct Defect {
    QByteArray bytes;  // written over the page at each place
    std::vector<double> places;
};
struct Case {
    const char* what;
    Text text;
    std::vector<Defect> defects;
    const char* charset;  // that the Jsp script declares; none where the page is refused
};

const Case kCases[] = {
    {"UTF-8", Text::Utf8, {}, "UTF-8"},
    {"UTF-8 with a byte no encoding but Windows-1252 takes",
     Text::Utf8,
     {{"\xff", {0.3}}},
     "ISO-8859-1"},
    {"the same in the last slice", Text::Utf8, {{"\xff", {0.9}}}, "ISO-8859-1"},
    {"the same as the last byte", Text::Utf8, {{"\xff", {1.0}}}, "ISO-8859-1"},
    {"a character cut off at the end", Text::Utf8, {{"\xe4\xb8", {1.0}}}, "ISO-8859-1"},
    {"GB18030", Text::Gb18030, {}, "GB18030"},
    {"GB18030 with a byte it leaves out", Text::Gb18030, {{"\x80", {0.6}}}, "ISO-8859-1"},
    {"a long run of Chinese across the slices' edges",
     Text::Gb18030,
     {{QByteArray(3 << 20, '\xb0'), {0.25, 0.5, 0.75}}},
     "GB18030"},
    {"ASCII", Text::Ascii, {}, "UTF-8"},
    {"ASCII, then GB18030 late", Text::Ascii, {{"\xb0\xa1", {0.7}}}, "GB18030"},
    {"ASCII, then GB18030, then a byte only Windows-1252 takes",
     Text::Ascii,
     {{"\xb0\xa1", {0.3}}, {"\xff", {0.8}}},
     "ISO-8859-1"},
    {"ASCII, a character of neither cut off at the end",
     Text::Ascii,
     {{"\xb0", {1.0}}},
     "ISO-8859-1"},
    {"a zero byte late", Text::Utf8, {{QByteArray(1, '\0'), {0.8}}}, nullptr},
    {"a zero byte late, after the encoding changed",
     Text::Ascii,
     {{"\xff", {0.2}}, {QByteArray(1, '\0'), {0.8}}},
     nullptr},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class EncodingSlices : public testing::TestWithParam<Case> {};

// A large file's bytes are checked in slices at once where the script goes to a pipe, and in
// the reading that converts it where the script can be taken back (-o, standard output that is
// a file written at its end), started over when a later byte changes the encoding. Wherever the
// byte that decides the encoding lies (each slice, a slice's edges, the last byte, inside a long
// run with no ASCII where no slice can start; bytes that change it twice), the script is the
// one that reading it in order from a pipe gives, in each form: Jsp names the encoding in its
// first line. A page refused leaves the file it was to go to as it was.
TEST_P(EncodingSlices, DecideAsReadingInOrderDoes) {
    const Case& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("page.html");
    const QString out = folder.filePath("out.js");
    const QByteArray old = "the old script\n";
    {
        QByteArray page = Page(kSize, c.text);
        for (const Defect& defect : c.defects) {
            for (const double place : defect.places) {
                const auto at = std::min(static_cast<qsizetype>(place * static_cast<double>(kSize)),
                                         page.size() - defect.bytes.size());
                page.replace(at, defect.bytes.size(), defect.bytes);
            }
        }
        Write(path, page);
        for (const char* form : {"javascript", "jsp"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + form);
            const ConvertRun fromPipe =
                RunConvert({"--exact", "--form", form, "-"}, {.input = page});
            const ConvertRun toPipe = RunConvert({"--exact", "--form", form, path});
            Write(out, old);
            const ConvertRun toFile = RunConvert({"--exact", "--form", form, "-o", out, path});
            const QByteArray fileGot = Contents(out);
            Write(out, old);
            const ConvertRun appended = RunConvert({"--exact", "--form", form, path},
                                                   {.outputFile = out, .appendOutput = true});
            const QByteArray appendedGot = Contents(out);
            for (const ConvertRun* run : {&toPipe, &toFile, &appended}) {
                EXPECT_EQ(run->exitCode, fromPipe.exitCode);
                EXPECT_EQ(run->err, toPipe.err);
            }
            EXPECT_TRUE(toPipe.out == fromPipe.out);
            if (c.charset == nullptr) {
                EXPECT_EQ(fromPipe.exitCode, 1);
                EXPECT_EQ(fileGot, old);
                EXPECT_EQ(appendedGot, old);
                continue;
            }
            EXPECT_EQ(fromPipe.exitCode, 0) << fromPipe.err.toStdString();
            EXPECT_TRUE(fileGot == fromPipe.out);
            EXPECT_TRUE(appendedGot == old + fromPipe.out);
            if (std::string_view(form) == "jsp") {
                EXPECT_TRUE(fromPipe.out.startsWith(QByteArray("<%@ page pageEncoding=\"") +
                                                    c.charset + '"'));
            } else if (c.text != Text::Ascii) {
                EXPECT_EQ(fromPipe.out.contains("\\u2028"),
                          std::string_view(c.charset) != "ISO-8859-1");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodingSlices, testing::ValuesIn(kCases));

// Where the script is written as the page is checked, a write that fails before the check is
// done does not hide a page that is no text: it is read on, and refused as where the check comes
// first. A page that is text gets the write's own failure. The old script stays either way.
TEST(EncodingSlicesWritten, AFailedWriteStillRefusesAPageThatIsNoText) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("page.html");
    const QString out = folder.filePath("out.js");
    const QByteArray old = "the old script\n";
    QByteArray page = Page(26 << 20, Text::Utf8);
    Write(path, page);
    Write(out, old);
    const ConvertSetup limited = {.inChild = [] {
        const rlimit limit{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }};
    const ConvertRun text = RunConvert({"--exact", "-o", out, path}, limited);
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_TRUE(text.err.contains("File too large")) << text.err.toStdString();
    EXPECT_EQ(Contents(out), old);

    page[page.size() / 5 * 4] = '\0';
    Write(path, page);
    const ConvertRun checkedFirst = RunConvert({"--exact", path});
    const ConvertRun notText = RunConvert({"--exact", "-o", out, path}, limited);
    EXPECT_EQ(notText.exitCode, 1);
    EXPECT_EQ(notText.err, checkedFirst.err);
    EXPECT_TRUE(checkedFirst.err.contains("not a text file")) << checkedFirst.err.toStdString();
    EXPECT_EQ(Contents(out), old);
}

}  // namespace
}  // namespace tarnwick
