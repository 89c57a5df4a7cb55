/*
 * Tests how the encoding of a file is found from its bytes, and how text goes to bytes and back.
 * Detect feeds an EncodingDetector piece by piece until Feed answers false or the bytes run out,
 * then takes the result from Finish. That result is held against tables of fixed answers and, for
 * generated bytes, against Qt's own UTF-8 check and GB18030 decoder. The tests at the end need no
 * detector: they compare the EncodedChar constants with Qt's decoders and pin down what EncodeText
 * writes and refuses.
 */
#include <gtest/gtest.h>

#include <QStringDecoder>

#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "conversion/codec.h"
#include "fileio/encoding_detector.h"
#include "fileio/text_encoding.h"

namespace tarnwick {
namespace {

using namespace Qt::StringLiterals;

constexpr TextEncoding kUtf8{Charset::Utf8, false};
constexpr TextEncoding kUtf8Mark{Charset::Utf8, true};
constexpr TextEncoding kUtf16Le{Charset::Utf16Le, false};
constexpr TextEncoding kUtf16Be{Charset::Utf16Be, false};
constexpr TextEncoding kGb18030{Charset::Gb18030, false};
constexpr TextEncoding kWindows1252{Charset::Windows1252, false};

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The detector's answer for bytes fed in pieces of `piece` bytes (0: whole).
FileResult<TextEncoding> Detect(const QByteArray& bytes, std::size_t piece = 0) {
    EncodingDetector detector;
    std::string_view rest = View(bytes);
    // Empty input skips the loop, so Finish answers for a detector that was never fed; the "empty"
    // case expects UTF-8 without a mark.
    while (!rest.empty()) {
        // Ten bytes in pieces of 4 go in as 4, 4 and 2. Without the min, remove_prefix would be
        // asked for more than is left, which is undefined.
        const std::size_t size = piece == 0 ? rest.size() : std::min(piece, rest.size());
        if (!detector.Feed(rest.substr(0, size))) {
            break;
        }
        rest.remove_prefix(size);
    }
    return detector.Finish(QStringLiteral("page.html"));
}

QByteArray EveryByteButZero() {
    QByteArray bytes;
    // Counts in an int: an unsigned char would wrap from 255 to 0 and never reach 256. Zero is
    // left out because the detector refuses it.
    for (int byte = 1; byte < 256; ++byte) {
        bytes.append(static_cast<char>(byte));
    }
    return bytes;
}

struct DetectCase {
    const char* name;
    // A bare literal ends at its first zero byte, so the cases that hold zero bytes give their
    // length as well.
    QByteArray bytes;
    TextEncoding encoding;
    QString text = {};  // for the charsets DecodeText reads
};

void PrintTo(const DetectCase& c, std::ostream* out) {
    *out << c.name;
}

class DetectTest : public testing::TestWithParam<DetectCase> {};

TEST_P(DetectTest, FindsTheEncodingInPiecesOfAnySizeAndTheTextRoundTrips) {
    const DetectCase& c = GetParam();
    // Zero is the whole at once. One cuts every multi-byte character at every byte, and 2 to 4
    // move the cuts about; the answer has to be the same for each.
    for (std::size_t piece : {0, 1, 2, 3, 4}) {
        const FileResult<TextEncoding> found = Detect(c.bytes, piece);
        ASSERT_TRUE(found) << found.error().message.toStdString();
        EXPECT_EQ(found->charset, c.encoding.charset) << "pieces of " << piece;
        EXPECT_EQ(found->byteOrderMark, c.encoding.byteOrderMark) << "pieces of " << piece;
    }
    if (Utf16ByteOrder(c.encoding.charset)) {
        return;
    }
    const QString text = DecodeText(c.bytes, c.encoding);
    EXPECT_EQ(text, c.text);
    // Saving writes the same bytes, but a script prints the mark rather than wearing one.
    const QByteArray written = c.encoding.byteOrderMark ? c.bytes.sliced(3) : c.bytes;
    // With two marks, EF BB BF EF BB BF 78, the first is dropped and the second must come back
    // from the text, which leaves EF BB BF 78.
    EXPECT_EQ(EncodeText(text, c.encoding), written);
}

// The cases show the order of choice: a mark decides, then valid UTF-8, then valid GB18030, and
// Windows-1252 takes the rest. The text that ends in E4 falls all the way: the byte opens a longer
// character in both UTF-8 and GB18030, nothing follows it, so it is read as U+00E4.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectTest,
    testing::Values(
        DetectCase{"empty", "", kUtf8, ""},
        DetectCase{"ascii", "<p class=\"x\">", kUtf8, "<p class=\"x\">"},
        DetectCase{"utf8", "\xE4\xBD\xA0\xE5\xA5\xBD", kUtf8, u"你好"_qs},
        DetectCase{"utf8_mark", "\xEF\xBB\xBF<b>", kUtf8Mark, "<b>"},
        // Only the first mark is the file's; a second is text.
        DetectCase{"utf8_two_marks", "\xEF\xBB\xBF\xEF\xBB\xBFx", kUtf8Mark, u"\uFEFFx"_qs},
        DetectCase{"utf8_mark_alone", "\xEF\xBB\xBF", kUtf8Mark, ""},
        DetectCase{"utf8_line_separators", "a\xE2\x80\xA8z\xE2\x80\xA9", kUtf8,
                   u"a\u2028z\u2029"_qs},
        DetectCase{"gbk", "\xC4\xE3\xBA\xC3<br>", kGb18030, u"你好<br>"_qs},
        // 乗 and 丂: second bytes that are a backslash and an at sign.
        DetectCase{"gbk_ascii_trail_bytes", "\x81\x5c\"a\" \x81\x40x", kGb18030, u"乗\"a\" 丂x"_qs},
        // GB18030 beyond GBK: four-byte sequences (U+00A5, U+1F600) and the euro sign.
        DetectCase{"gb18030_four_bytes", "\x81\x30\x84\x36\xA2\xE3\x94\x39\xFC\x36", kGb18030,
                   u"\u00A5\u20AC\U0001F600"_qs},
        DetectCase{"windows1252", "<p>Caf\xE9 \xA9 2024 \"x\"</p>", kWindows1252,
                   u"<p>Caf\u00E9 \u00A9 2024 \"x\"</p>"_qs},
        DetectCase{"windows1252_every_byte", EveryByteButZero(), kWindows1252,
                   QStringDecoder("windows-1252").decode(EveryByteButZero())},
        // The bytes the code page leaves out stand for the C1 controls of the same number.
        DetectCase{"windows1252_unassigned", "\x81\x8D\x8F\x90\x9D", kWindows1252,
                   u"\u0081\u008D\u008F\u0090\u009D"_qs},
        DetectCase{"utf8_cut_off", "cut off \xE4", kWindows1252, u"cut off \u00E4"_qs},
        DetectCase{"gb18030_cut_off", "\x81\x30", kWindows1252, u"\u0081\u0030"_qs},
        DetectCase{"gb18030_unassigned_four_bytes", "\x84\x31\xA5\x30", kWindows1252,
                   u"\u201E\u0031\u00A5\u0030"_qs},
        DetectCase{"utf16le", QByteArray("\xFF\xFE<\0\r\0\n\0-N", 10), kUtf16Le},
        DetectCase{"utf16be", QByteArray("\xFE\xFF\0<\xD8\x3D\xDE\x00", 8), kUtf16Be},
        DetectCase{"utf16_mark_alone", "\xFF\xFE", kUtf16Le}));

TEST(EncodingDetector, RefusesWithAClearMessage) {
    struct Case {
        QByteArray bytes;
        const char* message;
    };
    // After a UTF-16 mark a zero byte is ordinary and only a whole zero unit is refused: FF FE 78
    // 00 00 00 holds U+0078 and then U+0000. FF FE 78 00 79 ends in half a unit, so it is not
    // UTF-16.
    for (const Case& c : {
             Case{QByteArray("<p>a\0b</p>", 10), "is not a text file: it holds a zero byte"},
             Case{QByteArray("\0", 1), "is not a text file: it holds a zero byte"},
             Case{QByteArray("\xEF\xBB\xBF\0", 4), "is not a text file: it holds a zero byte"},
             Case{QByteArray("\xFF\xFEx\0\0\0", 6),
                  "is not a text file: it holds a zero character"},
             Case{QByteArray("\xFF\xFEx\0y", 5),
                  "starts with a UTF-16 byte-order mark but is not UTF-16 text"},
             Case{QByteArray("\xFF\xFE\x3D\xD8", 4),  // a high surrogate at the end
                  "starts with a UTF-16 byte-order mark but is not UTF-16 text"},
             Case{QByteArray("\xFE\xFF\xDE\x00\0a", 6),  // a low surrogate alone
                  "starts with a UTF-16 byte-order mark but is not UTF-16 text"},
             Case{QByteArray("\xFE\xFF\xD8\x3D\0a", 6),  // a high surrogate before a letter
                  "starts with a UTF-16 byte-order mark but is not UTF-16 text"},
         }) {
        // Pieces of 1 and 3 bytes split the two-byte units, and the message must not change with
        // the cuts.
        for (std::size_t piece : {0, 1, 3}) {
            const FileResult<TextEncoding> found = Detect(c.bytes, piece);
            ASSERT_FALSE(found) << c.bytes.toHex(' ').constData();
            EXPECT_EQ(found.error().message,
                      QStringLiteral("File \"page.html\" %1").arg(QLatin1String(c.message)));
        }
    }
}

TEST(EncodingDetector, StopsAtTheFirstZeroByte) {
    EncodingDetector detector;
    EXPECT_TRUE(detector.Feed("<p>text</p>\n"));
    EXPECT_FALSE(detector.Feed(std::string_view("ab\0cd", 5)));
    // These bytes are plain text, so the false comes from what was fed before: a refusal lasts.
    EXPECT_FALSE(detector.Feed("more"));
}

// The detector's GB18030 must be what the decoder reads, or Import would decode a file it
// found valid into replacement characters.
TEST(EncodingDetector, TakesAsGb18030ExactlyWhatTheDecoderReads) {
    std::vector<QByteArray> sequences;
    // 128 first bytes by 255 second ones make 32640 pairs, valid or not. Zero is left out, as it
    // would be refused whatever the charset.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 1; trail <= 0xFF; ++trail) {
            sequences.push_back(QByteArray{static_cast<char>(lead), static_cast<char>(trail)});
        }
    }
    // Four-byte sequences at the edges. The last byte runs from 30 to 39, so 84 31 A5 30 comes
    // right after 84 31 A4 39, and 81 30 81 2F falls one short of the range.
    for (const char* four : {"\x81\x30\x81\x30", "\x84\x31\xA4\x39", "\x84\x31\xA5\x30",
                             "\x8F\x39\xFE\x39", "\x90\x30\x81\x30", "\xE3\x32\x9A\x35",
                             "\xE3\x32\x9A\x36", "\xFE\x39\xFE\x39", "\x81\x30\x81\x2F"}) {
        sequences.emplace_back(four);
    }
    for (const QByteArray& sequence : sequences) {
        // 丂 first: its bytes are not UTF-8, so only GB18030 can take the whole.
        const QByteArray bytes = "\x81\x40" + sequence;
        // Stateless makes a sequence cut off at the end an error, where the decoder would
        // otherwise keep it for the next call.
        QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
        const QString decoded = decoder.decode(bytes);
        const FileResult<TextEncoding> found = Detect(bytes);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->charset == Charset::Gb18030, !decoder.hasError())
            << sequence.toHex(' ').constData();
    }
}

// Fed in pieces that cut characters anywhere, the detector takes as UTF-8 exactly what Qt's
// check takes, and as GB18030 (when it is no UTF-8) exactly what Qt's decoder reads.
TEST(EncodingDetector, AgreesWithQtWhereverThePiecesAreCut) {
    // Whole UTF-8 characters stand beside near misses: a cut one, an encoded surrogate, an
    // overlong form, a value past U+10FFFF and a lone continuation byte. The rest are GB18030
    // sequences, whole, cut or unassigned, and a byte FF.
    static const char* const kPieces[] = {"<p>",
                                          "a",
                                          "\n",
                                          "\xE4\xB8\x8B",
                                          "\xC3\xA9",
                                          "\xF0\x9F\x98\x80",
                                          "\xE4\xB8",
                                          "\xED\xA0\x80",
                                          "\xC0\xAF",
                                          "\xF4\x90\x80\x80",
                                          "\x80",
                                          "\xCF\xC2",
                                          "\x81\x40",
                                          "\x81\x30\x81\x30",
                                          "\x84\x31\xA5\x30",
                                          "\xE3\x32\x9A\x36",
                                          "\x81\x30",
                                          "\xFF"};
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
    // round comes back on the next run.
    std::mt19937 random(31);
    for (int round = 0; round < 4000; ++round) {
        QByteArray bytes = "<";  // no mark
        for (std::size_t i = random() % 12; i > 0; --i) {
            bytes.append(kPieces[random() % std::size(kPieces)]);
            // The run may be empty, and then neighbours join: E4 B8 followed directly by 80 is one
            // valid UTF-8 character.
            bytes.append(QByteArray(static_cast<qsizetype>(random() % 40), 'x'));
        }
        const FileResult<TextEncoding> found = Detect(bytes, 1 + random() % 9);
        ASSERT_TRUE(found);
        QStringDecoder gb18030("GB18030", QStringConverter::Flag::Stateless);
        const QString decoded = gb18030.decode(bytes);  // decodes only when taken
        // UTF-8 is asked first because some bytes are valid in both: C3 A9 is U+00E9 in UTF-8 and
        // also a two-byte GB18030 character.
        const Charset expected = QByteArrayView(bytes).isValidUtf8() ? Charset::Utf8
                                 : !gb18030.hasError()               ? Charset::Gb18030
                                                                     : Charset::Windows1252;
        ASSERT_EQ(found->charset, expected) << bytes.toHex(' ').constData();
    }
}

TEST(EncodedChar, HoldsWhatTheDecodersRead) {
    for (const EncodedChar& c : {kLeftDoubleQuote, kRightDoubleQuote, kFullWidthQuote, kNextLine,
                                 kLineSeparator, kParagraphSeparator}) {
        const QString text = QString::fromUtf8(c.utf8.data(), std::ssize(c.utf8));
        QStringDecoder gb18030("GB18030", QStringConverter::Flag::Stateless);
        EXPECT_EQ(gb18030.decode(QByteArrayView(c.gb18030.data(), std::ssize(c.gb18030))), text);
        if (!c.windows1252.empty()) {
            QStringDecoder windows1252("Windows-1252", QStringConverter::Flag::Stateless);
            EXPECT_EQ(
                windows1252.decode(QByteArrayView(c.windows1252.data(), std::ssize(c.windows1252))),
                text);
        }
    }
}

TEST(EncodeText, WritesTheScriptCharsetOrRefuses) {
    const QString loneSurrogate = QStringLiteral("a") + QChar(0xD800);
    EXPECT_FALSE(EncodeText(loneSurrogate, kUtf8));
    EXPECT_FALSE(EncodeText(loneSurrogate, kGb18030));
    EXPECT_FALSE(EncodeText(u"中", kWindows1252));
    EXPECT_FALSE(EncodeText(u"\u0080", kWindows1252));  // not among the 256
    EXPECT_EQ(EncodeText(u"你", kUtf8Mark), QByteArray("\xE4\xBD\xA0"));
    // A UTF-16 encoding gives UTF-8 bytes too: the result is E4 BD A0, not the unit 4F60.
    EXPECT_EQ(EncodeText(u"你", kUtf16Le), QByteArray("\xE4\xBD\xA0"));
    EXPECT_EQ(EncodeText(u"你", kUtf16Be), QByteArray("\xE4\xBD\xA0"));
    EXPECT_EQ(EncodeText(u"你", kGb18030), QByteArray("\xC4\xE3"));
    // The euro sign owns byte 80, which leaves U+0080 without one, while byte 81 has no other
    // character and stands for U+0081.
    EXPECT_EQ(EncodeText(u"\u20AC\u0081", kWindows1252), QByteArray("\x80\x81"));
}

// Where the refusal starts, so that the window can select the character.
TEST(EncodeText, GivesTheFirstCharacterTheCharsetLacks) {
    const struct {
        QString text;
        TextEncoding encoding;
        // Start and length count UTF-16 units, so an emoji has length 2. Only the first character
        // is reported, not the run it opens: two emoji in a row give {0, 2}, not {0, 4}.
        Unencodable first;
    } cases[] = {
        {u"ab中c中"_s, kWindows1252, {2, 1}},
        {u"a😀b"_s, kWindows1252, {1, 2}},  // a pair, never half of one
        {u"😀😀x中"_s, kWindows1252, {0, 2}},
        {u"ab"_s + QChar(0xDC00) + u"c"_s, kGb18030, {2, 1}},
        {u"a"_s + QChar(0xD800), kUtf8, {1, 1}},
    };
    for (const auto& c : cases) {
        const auto encoded = EncodeText(c.text, c.encoding);
        ASSERT_FALSE(encoded) << c.text.toStdString();
        EXPECT_EQ(encoded.error().start, c.first.start) << c.text.toStdString();
        EXPECT_EQ(encoded.error().length, c.first.length) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace tarnwick
