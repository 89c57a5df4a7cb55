#include <gtest/gtest.h>

#include <cerrno>

#include "fileio/file_messages.h"

namespace tarnwick {
namespace {

TEST(FileMessages, AreWordedAsTheWindowShowsThem) {
    EXPECT_EQ(CannotOpenFileMessage("/tmp/a b.html", ENOENT),
              "Cannot open file \"/tmp/a b.html\". No such file or directory");
    EXPECT_EQ(CannotCreateFileMessage("/x/y", EISDIR),
              "Cannot create file \"/x/y\". Is a directory");
    EXPECT_EQ(StreamWriteErrorMessage("/x/y", ENOSPC),
              "Stream write error. \"/x/y\": No space left on device");
    EXPECT_EQ(OldContentRestoredMessage("/x/y", EFBIG),
              "Stream write error. \"/x/y\": File too large. The old content was put back");
    EXPECT_EQ(FileMayBeDamagedMessage("/x/y", ENOSPC, EIO),
              "Stream write error. \"/x/y\": No space left on device. Putting the old content "
              "back failed too (Input/output error): the file may be damaged");
    EXPECT_EQ(NotTextFileMessage("p"), "File \"p\" is not a text file: it holds a zero byte");
}

TEST(FileMessages, APathIsNotTakenForAPlaceholder) {
    EXPECT_EQ(CannotOpenFileMessage("%2%1", ENOENT),
              "Cannot open file \"%2%1\". No such file or directory");
}

TEST(SystemErrorText, NeverEndsInABlankABreakOrAFullStop) {
    for (int errnum = 0; errnum < 140; ++errnum) {
        const QString text = SystemErrorText(errnum);
        ASSERT_FALSE(text.isEmpty()) << errnum;
        EXPECT_FALSE(text.back().isSpace() || text.back() == u'.') << text.toStdString();
    }
}

TEST(WithFullStop, AddsOneFullStopOnly) {
    EXPECT_EQ(WithFullStop("Stream write error"), "Stream write error.");
    EXPECT_EQ(WithFullStop("Done."), "Done.");
    EXPECT_EQ(WithFullStop("Done!"), "Done!");
    EXPECT_EQ(WithFullStop(""), "");
}

}  // namespace
}  // namespace tarnwick
