#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

#include "convert_process.h"

namespace tarnwick {
namespace {

// A page of `bytes` lines holding U+2028, which exact JavaScript writes as \u2028 where the
// page is read as UTF-8 or GB18030 and leaves as it is in Windows-1252.
QByteArray Page(qsizetype bytes, bool gb18030) {
    const QByteArray line =
        gb18030 ? QByteArray("<p class=\"x\">\xcf\xc2\xd2\xbb\x81\x36\xa6\x35 t</p>\n")
                : QByteArray("<p class=\"x\">\xe4\xb8\x8b\xe2\x80\xa8 t</p>\n");
    QByteArray page;
    page.reserve(bytes + line.size());
    while (page.size() < bytes) {
        page.append(line);
    }
    return page;
}

// A large file's bytes are checked in slices at once: wherever the byte that decides its
// encoding lies (each slice, a slice's edges, the last byte, inside a long run with no ASCII
// where no slice can start), the script is the one that reading it in order from a pipe gives.
TEST(EncodingSlices, DecideAsReadingInOrderDoes) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    constexpr qsizetype kSize = 26 << 20;  // three slices after the first read
    struct Case {
        const char* what;
        bool gb18030;
        QByteArray defect;  // written over the page at each place
        std::vector<double> places;
        bool escaped;  // U+2028 is a character: the page is UTF-8 or GB18030
    };
    const Case cases[] = {
        {"UTF-8", false, "", {}, true},
        {"UTF-8 with a byte no encoding but Windows-1252 takes", false, "\xff", {0.3}, false},
        {"the same in the last slice", false, "\xff", {0.9}, false},
        {"the same as the last byte", false, "\xff", {1.0}, false},
        {"a character cut off at the end", false, "\xe4\xb8", {1.0}, false},
        {"GB18030", true, "", {}, true},
        {"GB18030 with a byte it leaves out", true, "\x80", {0.6}, false},
        {"a long run of Chinese across the slices' edges",
         true,
         QByteArray(3 << 20, '\xb0'),
         {0.25, 0.5, 0.75},
         true},
        {"a zero byte late", false, QByteArray(1, '\0'), {0.8}, false},
    };
    for (const Case& c : cases) {
        QByteArray page = Page(kSize, c.gb18030);
        for (const double place : c.places) {
            const auto at = std::min(static_cast<qsizetype>(place * static_cast<double>(kSize)),
                                     page.size() - c.defect.size());
            page.replace(at, c.defect.size(), c.defect);
        }
        const QString path = folder.filePath("page.html");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(page), page.size());
        file.close();
        const ConvertRun fromFile = RunConvert({"--exact", path});
        const ConvertRun fromPipe = RunConvert({"--exact", "-"}, {.input = page});
        EXPECT_EQ(fromFile.exitCode, fromPipe.exitCode) << c.what;
        EXPECT_TRUE(fromFile.out == fromPipe.out) << c.what;
        if (c.defect.startsWith('\0')) {
            EXPECT_EQ(fromFile.exitCode, 1) << c.what;
            continue;
        }
        EXPECT_EQ(fromFile.exitCode, 0) << c.what << ": " << fromFile.err.toStdString();
        EXPECT_EQ(fromFile.out.contains("\\u2028"), c.escaped) << c.what;
    }
}

}  // namespace
}  // namespace tarnwick
