/*
 * Checks how Java source is read where it differs from plain text: the unicode escapes that are
 * translated before lexing, and the size of a string constant in a class file. The escape tests
 * give ReadJavaUnicode a source and position 0, and look at either the code and end it read or the
 * kind of refusal.
 */
#include "conversion/reverse/java_source.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace tarnwick::reverse {
namespace {

struct UnicodeCase {
    std::string_view source;  // from the backslash
    std::uint32_t code;
    // Just past the escape, where reading goes on: a backslash, four u's and four digits end at 9.
    std::size_t end;
};

TEST(JavaSourceTest, ReadsUnicodeEscapesAsJavaDoesBeforeLexing) {
    const UnicodeCase cases[] = {
        {R"(\u0041)", 0x41, 6},
        {R"(\uuuu0041x)", 0x41, 9},
        {R"(\u005c)", '\\', 6},
        {R"(\uD83D\uDE00)", 0x1F600, 12},
        {R"(\uD83D\uuDE00)", 0x1F600, 13},
        {R"(\u4E2D\uDE00)", 0x4E2D, 6},  // the low half is read on its own, later
    };
    for (const UnicodeCase& c : cases) {
        const JavaUnicodeEscape read = ReadJavaUnicode(c.source, 0);
        ASSERT_FALSE(read.refused) << c.source;
        EXPECT_EQ(read.code, c.code) << c.source;
        EXPECT_EQ(read.end, c.end) << c.source;
    }
}

TEST(JavaSourceTest, RefusesShortEscapesAndLoneSurrogates) {
    // A malformed second half is reported as a bad escape, not as a lone surrogate.
    const std::pair<std::string_view, RefusalKind> cases[] = {
        {R"(\u004)", RefusalKind::BadEscape},
        {R"(\u00g1)", RefusalKind::BadEscape},
        {R"(\uD83D\u00)", RefusalKind::BadEscape},
        {R"(\uD83D)", RefusalKind::NoSuchCharacter},
        {R"(\uD83D\u0041)", RefusalKind::NoSuchCharacter},
        {R"(\uDE00)", RefusalKind::NoSuchCharacter},
    };
    for (const auto& [source, refusal] : cases) {
        EXPECT_EQ(ReadJavaUnicode(source, 0).refused, refusal) << source;
    }
}

TEST(JavaSourceTest, CountsConstantBytesInModifiedUtf8) {
    // Modified UTF-8 writes NUL as C0 80, so that no constant holds a zero byte.
    EXPECT_EQ(JavaConstantBytes(U'\0'), 2u);
    EXPECT_EQ(JavaConstantBytes(U'A'), 1u);
    EXPECT_EQ(JavaConstantBytes(U'\u00e9'), 2u);
    EXPECT_EQ(JavaConstantBytes(U'\u4e2d'), 3u);
    EXPECT_EQ(JavaConstantBytes(U'\U0001F600'), 6u);  // a surrogate pair, three bytes each
    EXPECT_EQ(JavaConstantBytes("\xF0\x9F\x98\x80", LineEncoding::Utf8), 6u);
    EXPECT_EQ(JavaConstantBytes("\xD6\xD0", LineEncoding::Gb18030), 3u);
    // This is U+20000, beyond the first plane, so it too counts as a surrogate pair.
    EXPECT_EQ(JavaConstantBytes("\x95\x32\x82\x36", LineEncoding::Gb18030), 6u);
    EXPECT_EQ(JavaConstantBytes("\x80", LineEncoding::Windows1252), 3u);  // the euro sign
}

}  // namespace
}  // namespace tarnwick::reverse
