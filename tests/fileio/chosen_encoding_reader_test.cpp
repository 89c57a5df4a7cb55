/*
 * Checks that ReadTextFileAs decodes a file in the charset its caller names, with no guess from
 * the bytes. The fixture writes the bytes of each case to one page in its own temporary folder;
 * the tests then compare the text and encoding that come back, or the message of the refusal.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "fileio/chosen_encoding_reader.h"

namespace tarnwick {
namespace {

constexpr qint64 kCapacity = 64;

class ReadTextFileAsTest : public testing::Test {
  protected:
    // Each call empties and refills the same page.html, since WriteOnly alone truncates. The QFile
    // closes as it goes out of scope, so the bytes are on disk before the caller uses the path.
    QString Write(const QByteArray& bytes) {
        const QString path = dir_.filePath("page.html");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir_;
};

// The same bytes in whichever encoding the user picks, line breaks as they are.
TEST_F(ReadTextFileAsTest, ReadsTheBytesInTheChosenEncoding) {
    struct Case {
        QByteArray bytes;
        Charset charset;
        QString text;
        bool mark;
    };
    // In Windows-1252 the byte DF is a letter by itself; in GB18030 it leads a pair and takes the
    // "e" (65) as its trail byte, so six bytes before the break give five characters. Rows with
    // zero bytes pass a length, as a plain literal would end at the first zero.
    for (const Case& c : {
             // Valid GB18030 as well, which is what the detector would take.
             Case{"Stra\xDF"
                  "e\r\n",
                  Charset::Windows1252, u"Stra\u00DFe\r\n"_qs, false},
             Case{"Stra\xDF"
                  "e\r\n",
                  Charset::Gb18030, u"Stra\u905D\r\n"_qs, false},
             Case{"\xEF\xBB\xBF\xE4\xBD\xA0\r", Charset::Utf8, u"\u4F60\r"_qs, true},
             Case{QByteArray("\xFF\xFE"
                             "a\0\r\0\n\0",
                             8),
                  Charset::Utf16Le, u"a\r\n"_qs, false},
             // No mark: the user says which order it is.
             Case{QByteArray("\0a\0\r", 4), Charset::Utf16Be, u"a\r"_qs, false},
             Case{"", Charset::Utf16Le, u""_qs, false},
         }) {
        const auto read = ReadTextFileAs(Write(c.bytes), kCapacity, c.charset);
        ASSERT_TRUE(read) << read.error().message.toStdString();
        EXPECT_EQ(read->text, c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(read->encoding, (TextEncoding{c.charset, c.mark}));
    }
}

TEST_F(ReadTextFileAsTest, RefusesWhatIsNoTextInIt) {
    struct Case {
        QByteArray bytes;
        Charset charset;
        QString message;  // %1: the path
    };
    // C4 needs a continuation byte and E3 is none; E9 ends the file without its trail byte; three
    // bytes leave half a UTF-16 unit. The last row is 65 bytes against a capacity of 64.
    for (const Case& c : {
             Case{"<p>\xC4\xE3</p>", Charset::Utf8, "File \"%1\" is not UTF-8 text"},
             Case{"caf\xE9", Charset::Gb18030, "File \"%1\" is not GB18030 text"},
             Case{QByteArray("a\0b", 3), Charset::Windows1252,
                  "File \"%1\" is not a text file: it holds a zero byte"},
             Case{"abc", Charset::Utf16Le, "File \"%1\" is not UTF-16LE text"},
             Case{QByteArray("a\0\0\0", 4), Charset::Utf16Le,
                  "File \"%1\" is not a text file: it holds a zero character"},
             Case{QByteArray(kCapacity + 1, 'a'), Charset::Utf8, "Text exceeds memo capacity"},
         }) {
        const QString path = Write(c.bytes);
        const auto read = ReadTextFileAs(path, kCapacity, c.charset);
        ASSERT_FALSE(read) << c.bytes.toHex().constData();
        // replace() edits in place and the case is const, hence the copy. The capacity message has
        // no %1 and stays as it is.
        EXPECT_EQ(read.error().message, QString(c.message).replace("%1", path));
    }
    const auto missing = ReadTextFileAs(dir_.filePath("missing"), kCapacity, Charset::Utf8);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().message.startsWith("Cannot open file"));
}

}  // namespace
}  // namespace tarnwick
