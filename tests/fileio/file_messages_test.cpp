#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fileio/file_messages.h"
#include "fileio/path_text.h"
#include "fileio/spool.h"
#include "fileio/whole_io.h"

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
    // The first number is why the write failed, the second why putting the old content back
    // failed.
    EXPECT_EQ(FileMayBeDamagedMessage("/x/y", ENOSPC, EIO),
              "Stream write error. \"/x/y\": No space left on device. Putting the old content "
              "back failed too (Input/output error): the file may be damaged");
    EXPECT_EQ(NotTextFileMessage("p"), "File \"p\" is not a text file: it holds a zero byte");
}

// With chained arg() calls, a "%2" inside the path would be filled by the reason in the next call.
// Both marks must come out as typed.
TEST(FileMessages, APathIsNotTakenForAPlaceholder) {
    EXPECT_EQ(CannotOpenFileMessage("%2%1", ENOENT),
              "Cannot open file \"%2%1\". No such file or directory");
}

TEST(SystemErrorText, NeverEndsInABlankABreakOrAFullStop) {
    // The range takes in 0 and numbers to which Linux gives no error, such as 41, so a number
    // without a name must yield usable text too.
    for (int errnum = 0; errnum < 140; ++errnum) {
        const QString text = SystemErrorText(errnum);
        // ASSERT, because back() on an empty string below would be undefined.
        ASSERT_FALSE(text.isEmpty()) << errnum;
        EXPECT_FALSE(text.back().isSpace() || text.back() == u'.') << text.toStdString();
    }
}

// Without a catalogue, as in tarnwick-convert, the descriptions the window translates are the C
// library's own words.
TEST(SystemErrorText, IsTheLibrarysWordsWithoutACatalogue) {
    for (int errnum = 1; errnum < 134; ++errnum) {
        QString library = QString::fromLocal8Bit(std::strerror(errnum));
        while (library.endsWith(u'.') || library.endsWith(u' ')) {
            library.chop(1);
        }
        EXPECT_EQ(SystemErrorText(errnum), library) << errnum;
    }
}

TEST(WithFullStop, AddsOneFullStopOnly) {
    // A closing "!" already ends the sentence, and an empty message stays empty instead of turning
    // into a lone full stop.
    EXPECT_EQ(WithFullStop("Stream write error"), "Stream write error.");
    EXPECT_EQ(WithFullStop("Done."), "Done.");
    EXPECT_EQ(WithFullStop("Done!"), "Done!");
    EXPECT_EQ(WithFullStop(""), "");
}

// What a terminal would act on (or the window's box break a line at) is written out as ls does.
TEST(MessageAsShown, QuotesControlCharacters) {
    // Control bytes come out as a short escape where there is one (07 is \a), else as three octal
    // digits: 1b is \033. U+009B is two bytes in UTF-8, C2 9B, so it gives \302\233, and the "2J"
    // after it is plain text.
    const struct {
        const char* what;
        QString message;
        const char* shown;  // as bytes
    } cases[] = {
        {"a title and a clear screen", QString::fromUtf8("Line 2: \x1b]0;x\x07\x1b[2J"),
         "Line 2: \\033]0;x\\a\\033[2J."},
        {"a line break and a tab", "a\nb\tc", "a\\nb\\tc."},
        {"CR, DEL and another C0 one", QString::fromUtf8("a\rb\x7f\x01"), "a\\rb\\177\\001."},
        {"a C1 CSI (U+009B)",
         QString::fromUtf8("a\xc2\x9b"
                           "2J"),
         "a\\302\\2332J."},
        {"Chinese, quotes and backslashes stay", QString::fromUtf8("\xe4\xb8\xad \"\\n\""),
         "\xe4\xb8\xad \"\\n\""},
        {"a name's bytes that are not UTF-8 stay", PathText("\xfe\xb3\xcc"), "\xfe\xb3\xcc."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageBytes(MessageAsShown(c.message)), c.shown) << c.what;
    }
}

// Every C1 control, whether a name holds it as a raw byte (no UTF-8, kept by PathText) or in
// UTF-8, is written out; the bytes around it, and a character whose UTF-16 merely looks like a
// kept byte, stay.
TEST(MessageAsShown, QuotesEveryC1ControlOfAName) {
    for (int byte = 0x80; byte <= 0x9F; ++byte) {
        SCOPED_TRACE(byte);
        const std::string raw = {'a', static_cast<char>(byte), 'b'};
        const std::string utf8 = {'a', '\xc2', static_cast<char>(byte), 'b'};
        const std::string octal = QStringLiteral("\\%1").arg(byte, 3, 8).toStdString();
        EXPECT_EQ(MessageBytes(MessageAsShown(PathText(raw))), "a" + octal + "b.");
        EXPECT_EQ(MessageBytes(MessageAsShown(PathText(utf8))), "a\\302" + octal + "b.");
    }
    const struct {
        const char* what;
        std::string name;
    } stay[] = {
        {"a byte above the C1 range", "a\xa0\xff"},
        {"GB18030", "\xd2\xb3\xc3\xe6"},
        {"U+1009B, whose low surrogate is U+DC9B", "\xf0\x90\x82\x9b"},
    };
    for (const auto& c : stay) {
        EXPECT_EQ(MessageBytes(MessageAsShown(PathText(c.name))), c.name + ".") << c.what;
    }
}

// Two programs writing one file in place: the one whose copy of the old content comes up short
// says that the file changed, not "Input/output error".
TEST(ChangedWhileRead, IsSaidSo) {
    // mkstemp writes the final name over the X's, so this must be a writable array. The file is
    // unlinked at once and lives on only through the descriptor.
    char name[] = "/tmp/tarnwick-spool-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::unlink(name);
    ASSERT_EQ(::write(fd, "0123456789", 10), 10);
    Spool spool;
    // Only 10 of the 20 bytes are there. The copy must fail with its own error value and not pass
    // as a shorter success.
    const auto kept = spool.AppendFrom(fd, 0, 20);  // it was 20 bytes a moment ago
    ::close(fd);
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error(), kChangedWhileRead);
    EXPECT_EQ(CannotKeepOldContentMessage("out.js", kept.error()),
              "Cannot create file \"out.js\". Its old content could not be kept aside to put back "
              "should the write fail: The file changed while it was being read; another program "
              "may be writing it");
}

}  // namespace
}  // namespace tarnwick
