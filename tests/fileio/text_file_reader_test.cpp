/*
 * Runs ReadTextFile on real files, a directory, a device and a FIFO, and compares the text, the
 * encoding or the whole error message. The fixture gives each test its own temporary directory,
 * and its Write method puts the bytes on disk and returns the path to read. A small capacity is
 * passed to every read, so the size limit can be tested on both sides with tiny files.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "fileio/text_file_reader.h"

namespace tarnwick {
namespace {

constexpr qint64 kCapacity = 64;

class ReadTextFileTest : public testing::Test {
  protected:
    // Opening with WriteOnly truncates, so loops can reuse one name without leftovers from a
    // longer case. The file is closed and flushed when the function returns, before the caller
    // reads it. EXPECT is used because ASSERT cannot return from a function that has a result.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir_;
};

// Exact mode prints them back, so every line break stays as the file has it.
TEST_F(ReadTextFileTest, KeepsEveryLineBreak) {
    for (const QByteArray& bytes :
         {QByteArray("<p>\n\"a\"\n\n</p>\n"), QByteArray("<p>\r\"a\"\r\r</p>\r"),
          QByteArray("<p>\r\n\"a\"\r\n\r\n</p>\r\n"), QByteArray("<p>\r\"a\"\n\r\n</p>")}) {
        const auto text = ReadTextFile(Write("page.html", bytes), kCapacity);
        ASSERT_TRUE(text) << text.error().message.toStdString();
        // Latin-1 maps each byte to the character of the same number, so a changed, dropped or
        // added line break shows up as a difference.
        EXPECT_EQ(text->text, QString::fromLatin1(bytes)) << bytes.toHex().constData();
    }
}

TEST_F(ReadTextFileTest, DecodesAndRemembersTheEncoding) {
    struct Case {
        QByteArray bytes;
        QString text;
        TextEncoding encoding;
    };
    for (const Case& c :
         {Case{"", "", {Charset::Utf8, false}},
          Case{"\xEF\xBB\xBF\xE4\xBD\xA0\r\n", u"你\r\n"_qs, {Charset::Utf8, true}},
          Case{"\xC4\xE3\r\n\xBA\xC3", u"你\r\n好"_qs, {Charset::Gb18030, false}},
          Case{"caf\xE9\r\xA9\r", u"caf\u00E9\r\u00A9\r"_qs, {Charset::Windows1252, false}},
          // A CR or LF byte inside a UTF-16 unit is no line break.
          Case{QByteArray("\xFF\xFE\x0A\x4E\r\0\n\0\r\0\x0D\x4E", 12),
               u"\u4E0A\r\n\r\u4E0D"_qs,
               {Charset::Utf16Le, false}},
          Case{QByteArray("\xFE\xFF\0a\0\r\xD8\x3D\xDE\x00", 10),
               u"a\r\U0001F600"_qs,
               {Charset::Utf16Be, false}}}) {
        const auto text = ReadTextFile(Write("page.html", c.bytes), kCapacity);
        ASSERT_TRUE(text) << text.error().message.toStdString();
        // The mark must be gone from the text and live on only in the encoding: EF BB BF E4 BD A0
        // 0D 0A gives three characters, with byteOrderMark true.
        EXPECT_EQ(text->text, c.text);
        EXPECT_EQ(text->encoding, c.encoding);
    }
}

TEST_F(ReadTextFileTest, TakesTextUpToTheCapacity) {
    // Exactly 64 characters still fit; the 65 of big.html in the next test are refused.
    const auto text = ReadTextFile(Write("full", QByteArray(kCapacity, 'x')), kCapacity);
    ASSERT_TRUE(text) << text.error().message.toStdString();
    EXPECT_EQ(text->text.size(), kCapacity);
}

TEST_F(ReadTextFileTest, RefusesWithAClearMessage) {
    // Never created, so that opening it fails. The paths are built before the table because each
    // expected message contains its own path.
    const QString missing = dir_.filePath("missing.html");
    const QString zero = Write("zero.html", QByteArray("<p>a\0b</p>", 10));
    const QString utf16 = Write("utf16.html", QByteArray("\xFF\xFEx\0y", 5));
    const QString tooBig = Write("big.html", QByteArray(kCapacity + 1, 'x'));
    struct Case {
        QString path;
        QString message;
    };
    for (const Case& c : {
             Case{missing,
                  QString("Cannot open file \"%1\". No such file or directory").arg(missing)},
             Case{dir_.path(), QString("Cannot open file \"%1\". Is a directory").arg(dir_.path())},
             Case{zero, QString("File \"%1\" is not a text file: it holds a zero byte").arg(zero)},
             Case{utf16, QString("File \"%1\" starts with a UTF-16 byte-order mark but is not "
                                 "UTF-16 text")
                             .arg(utf16)},
             Case{tooBig, "Text exceeds memo capacity"},
             // An endless device stops at its first zero byte.
             Case{"/dev/zero", "File \"/dev/zero\" is not a text file: it holds a zero byte"},
         }) {
        const auto text = ReadTextFile(c.path, kCapacity);
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().message, c.message);
    }
}

TEST_F(ReadTextFileTest, AFifoWithoutWriterReadsAsEmptyInsteadOfBlocking) {
    const QString fifo = dir_.filePath("fifo");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. A reader
    // that waited would hang this test instead of failing it. Mode 0600 lets the owner open it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto text = ReadTextFile(fifo, kCapacity);
    ASSERT_TRUE(text) << text.error().message.toStdString();
    EXPECT_EQ(text->text, "");
}

}  // namespace
}  // namespace tarnwick
