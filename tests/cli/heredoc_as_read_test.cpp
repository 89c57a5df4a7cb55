#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>
#include <string>
#include <vector>

#include "convert_process.h"
#include "support/script_runs.h"

namespace tarnwick {
namespace {

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Over three read pieces, so that the read-ahead thread plans most of the page.
constexpr qsizetype kSize = 7 << 19;

struct Insert {
    QByteArray bytes;
    double place;  // put at the start of the line there; 1 is after the page's last byte
};
struct Case {
    const char* what;
    std::vector<Insert> inserts;
    bool crLf = false;
    bool refused = false;
};

const Case kCases[] = {
    {"no line ends the heredoc", {}},
    {"the marker on the first line", {{"HTML\n", 0.0}}},
    {"the marker in the middle", {{"  HTML;\n", 0.5}}},
    {"the marker as the last line", {{"HTML\n", 1.0}}},
    {"the marker as the last line, without LF", {{"HTML", 1.0}}},
    {"a page that ends without LF", {{"<p>end", 1.0}}},
    {"a page that ends in a lone CR after the marker", {{"HTML\r", 1.0}}},
    {"CR LF lines, the marker in the middle", {{"HTML\n", 0.6}}, true},
    {"the marker found late, then the next one", {{"HTML\n", 0.5}, {"\tHTML_1 x\n", 0.9}}},
    {"the next marker before the marker", {{"HTML_1\n", 0.3}, {"HTML\n", 0.8}}},
    {"the encoding falls, then the marker, then it falls again",
     {{"\xb0\xa1\n", 0.3}, {"HTML\n", 0.6}, {"\xff\n", 0.9}}},
    {"the marker, then a zero byte", {{"HTML\n", 0.4}, {QByteArray(1, '\0'), 0.8}}, false, true},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

QByteArray Page(const Case& c) {
    const QByteArray line = "<p class=\"x\">\xe4\xb8\x8b HTML_2 t</p>\n";
    QByteArray page;
    while (page.size() < kSize) {
        page.append(line);
    }
    qsizetype shift = 0;
    for (const Insert& insert : c.inserts) {
        qsizetype at = page.size();
        if (insert.place < 1.0) {
            at = static_cast<qsizetype>(insert.place * static_cast<double>(kSize)) + shift;
            at = at == 0 ? 0 : page.indexOf('\n', at) + 1;
        }
        page.insert(at, insert.bytes);
        shift += insert.bytes.size();
    }
    if (c.crLf) {
        page.replace("\n", "\r\n");
    }
    return page;
}

class HeredocAsRead : public testing::TestWithParam<Case> {};

// Where the script can be taken back (-o, standard output that is a file written from its
// start), a heredoc is written on the default marker while the same reading plans it, and
// written again on the plan of the whole page once a line would end it, or the last line
// changes how it opens. Wherever that line lies, the script is the one the plan made first
// gives (a pipe), and it prints the page in the real interpreter; a page refused late leaves
// the old file as it was.
TEST_P(HeredocAsRead, WritesWhatPlanningFirstWrites) {
    const Case& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("page.html");
    const QString out = folder.filePath("out.txt");
    const QByteArray old = "the old script\n";
    const QByteArray page = Page(c);
    Write(path, page);
    for (const char* form : {"perl", "php"}) {
        SCOPED_TRACE(std::string(c.what) + ", " + form);
        const QStringList args = {"--form", form, "--style",
                                  std::string_view(form) == "perl" ? "heredoc" : "nowdoc"};
        const ConvertRun fromPipe = RunConvert(args + QStringList{"-"}, {.input = page});
        const ConvertRun toPipe = RunConvert(args + QStringList{path});
        Write(out, old);
        const ConvertRun toFile = RunConvert(args + QStringList{"-o", out, path});
        const QByteArray fileGot = Contents(out);
        Write(out, old);
        const ConvertRun redirected = RunConvert(args + QStringList{path}, {.outputFile = out});
        const QByteArray redirectedGot = Contents(out);
        Write(out, old);
        const ConvertRun appended =
            RunConvert(args + QStringList{path}, {.outputFile = out, .appendOutput = true});
        const QByteArray appendedGot = Contents(out);
        for (const ConvertRun* run : {&toPipe, &toFile, &redirected, &appended}) {
            EXPECT_EQ(run->exitCode, fromPipe.exitCode);
            EXPECT_EQ(run->err, toPipe.err);
        }
        if (c.refused) {
            EXPECT_EQ(fromPipe.exitCode, 1);
            EXPECT_EQ(fileGot, old);
            EXPECT_EQ(appendedGot, old);
            continue;
        }
        EXPECT_EQ(fromPipe.exitCode, 0) << fromPipe.err.toStdString();
        EXPECT_TRUE(toPipe.out == fromPipe.out);
        EXPECT_TRUE(fileGot == fromPipe.out);
        EXPECT_TRUE(redirectedGot == fromPipe.out);
        EXPECT_TRUE(appendedGot == old + fromPipe.out);
        // The charset only picks the interpreter: both read their source as bytes.
        const std::optional<RunResult> ran = RunScript(form, fromPipe.out.toStdString(), "UTF-8");
        if (ran) {
            EXPECT_EQ(ran->exitCode, 0);
            EXPECT_TRUE(ran->out == page.toStdString()) << fromPipe.out.first(40).constData();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeredocAsRead, testing::ValuesIn(kCases));

}  // namespace
}  // namespace tarnwick
