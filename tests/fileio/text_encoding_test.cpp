#include <gtest/gtest.h>

#include "fileio/text_encoding.h"

namespace tarnwick {
namespace {

constexpr TextEncoding kUtf8{Charset::Utf8, false};
constexpr TextEncoding kUtf8Mark{Charset::Utf8, true};
constexpr TextEncoding kGb18030{Charset::Gb18030, false};

struct DecodeCase {
    QByteArray bytes;
    QString text;
    TextEncoding encoding;
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.bytes.toHex(' ').constData();
}

class DecodeTextTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTextTest, ReadsTextAndRoundTripsByteForByte) {
    const DecodeCase& c = GetParam();
    const std::optional<DecodedText> decoded = DecodeText(c.bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->text, c.text);
    EXPECT_EQ(decoded->encoding, c.encoding);
    EXPECT_EQ(EncodeText(decoded->text, decoded->encoding), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTextTest,
    testing::Values(DecodeCase{"", "", kUtf8},
                    DecodeCase{"<p class=\"x\">", "<p class=\"x\">", kUtf8},
                    DecodeCase{"\xE4\xBD\xA0\xE5\xA5\xBD", u"你好"_qs, kUtf8},
                    DecodeCase{"\xEF\xBB\xBF<b>", "<b>", kUtf8Mark},
                    // Only the first mark is the file's; a second is text.
                    DecodeCase{"\xEF\xBB\xBF\xEF\xBB\xBFx", u"\uFEFFx"_qs, kUtf8Mark},
                    DecodeCase{"\xC4\xE3\xBA\xC3<br>", u"你好<br>"_qs, kGb18030},
                    // GB18030 beyond GBK: a four-byte sequence (U+00A5) and the euro sign.
                    DecodeCase{"\x81\x30\x84\x36\xA2\xE3", u"\u00A5\u20AC"_qs, kGb18030},
                    DecodeCase{"\xB0\xA1\"\\", u"啊\"\\"_qs, kGb18030}));

TEST(DecodeText, RefusesBytesThatAreNeitherUtf8NorGb18030) {
    for (const QByteArray& bytes : {QByteArray("a\xFF"), QByteArray("\x80"),
                                    QByteArray("cut off \xC4"), QByteArray("\x81\x30")}) {
        EXPECT_FALSE(DecodeText(bytes)) << bytes.toHex().constData();
    }
}

TEST(EncodeText, RefusesTextTheEncodingCannotHold) {
    const QString loneSurrogate = QStringLiteral("a") + QChar(0xD800);
    EXPECT_FALSE(EncodeText(loneSurrogate, kUtf8));
    EXPECT_FALSE(EncodeText(loneSurrogate, kGb18030));
}

TEST(EncodeText, WritesTheMarkOnlyWhenAsked) {
    EXPECT_EQ(EncodeText(u"你", kUtf8), QByteArray("\xE4\xBD\xA0"));
    EXPECT_EQ(EncodeText(u"你", kUtf8Mark), QByteArray("\xEF\xBB\xBF\xE4\xBD\xA0"));
    EXPECT_EQ(EncodeText(u"", kUtf8Mark), QByteArray());  // an emptied editor saves 0 bytes
    EXPECT_EQ(EncodeText(u"你", kGb18030), QByteArray("\xC4\xE3"));
}

}  // namespace
}  // namespace tarnwick
