/*
 * Checks the byte-level helpers of the codec: the length and range of GB18030 sequences, UTF-8
 * writing against UTF-8 reading, and byte order marks. The GB18030 test keeps two questions apart,
 * whether the bytes have a valid shape and whether a four-byte shape stands for a character.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "conversion/codec.h"

namespace tarnwick {
namespace {

TEST(Codec, Gb18030LengthsByShapeAndRange) {
    const struct {
        std::string_view bytes;
        int length;
        bool mapped;
    } cases[] = {
        {"a", 1, true},
        {"\xD6\xD0", 2, true},
        {"\x81\x30\x81\x30", 4, true},   // U+0080
        {"\x84\x31\xA4\x39", 4, true},   // the last of the basic plane
        {"\x84\x31\xA5\x30", 4, false},  // past it, before the other planes
        {"\x90\x30\x81\x30", 4, true},   // U+10000
        {"\xE3\x32\x9A\x35", 4, true},   // U+10FFFF
        {"\xE3\x32\x9A\x36", 4, false},  // past it
        {"\x80", kGb18030Invalid, true},
        {"\xFF\x40", kGb18030Invalid, true},
        {"\x81\x20", kGb18030Invalid, true},
        {"\x81\x30\x20", kGb18030Invalid, true},
        {"\x81\x30\x81\x20", kGb18030Invalid, true},
        {"\xD6", kGb18030CutOff, true},
        {"\x81\x30\x81", kGb18030CutOff, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Gb18030Length(c.bytes), c.length) << testing::PrintToString(c.bytes);
        // The mapped column counts for four-byte rows alone; in the other rows its value is not
        // read.
        if (c.length == 4) {
            EXPECT_EQ(Gb18030FourBytesMapped(c.bytes), c.mapped) << testing::PrintToString(c.bytes);
        }
    }
}

TEST(Codec, Utf8WrittenIsReadBackWhole) {
    // The values stand on both sides of each change in length, such as U+7FF with two bytes and
    // U+800 with three, and of the surrogate gap.
    for (const char32_t code : {U'\0', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xD7FF', U'\xE000',
                                U'\xFFFF', U'\x10000', U'\x10FFFF'}) {
        std::string bytes;
        ASSERT_TRUE(AppendUtf8(code, bytes)) << static_cast<unsigned>(code);
        EXPECT_EQ(WellFormedUtf8Length(bytes), bytes.size()) << static_cast<unsigned>(code);
        EXPECT_EQ(Utf8AnnouncedLength(static_cast<unsigned char>(bytes[0])), bytes.size());
    }
    // A refused code must leave the output as it was, so one string serves both calls and is still
    // empty after them.
    std::string bytes;
    EXPECT_FALSE(AppendUtf8(0xD800, bytes));
    EXPECT_FALSE(AppendUtf8(0x110000, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(Codec, Utf16MarksGiveTheirOrder) {
    EXPECT_EQ(Utf16MarkOrder("\xFF\xFEh"), std::endian::little);
    EXPECT_EQ(Utf16MarkOrder("\xFE\xFF"), std::endian::big);
    EXPECT_EQ(Utf16MarkOrder("\xFF"), std::nullopt);
    EXPECT_EQ(Utf16MarkOrder(kUtf8Mark), std::nullopt);
}

}  // namespace
}  // namespace tarnwick
