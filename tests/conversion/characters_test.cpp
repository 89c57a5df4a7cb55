/*
 * Checks IsWellFormed against a table of byte strings, each paired with an encoding and the answer
 * expected for the whole text. The UTF-8 rows sit on the edges: the last legal character,
 * truncated, overlong and surrogate forms, and the first value past U+10FFFF. The other rows show
 * that the encoding decides: 0x80 alone fails as GB18030, yet the same byte is accepted in
 * Windows-1252 text.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "conversion/characters.h"

namespace tarnwick {
namespace {

TEST(IsWellFormed, TakesWholeCharactersOnly) {
    using namespace std::string_view_literals;
    // A plain literal becomes a view that stops at its first zero byte, so the row holding one
    // needs the sv suffix; without it only the leading a would be checked.
    const struct {
        const char* what;
        std::string_view text;
        LineEncoding encoding;
        bool wellFormed;
    } cases[] = {
        {"ASCII", "a<b>", LineEncoding::Utf8, true},
        {"two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", LineEncoding::Utf8,
         true},
        {"the last character, U+10FFFF", "\xF4\x8F\xBF\xBF", LineEncoding::Utf8, true},
        {"a character cut short", "\xE4\xB8", LineEncoding::Utf8, false},
        {"a character cut short before ASCII", "\xE4\xB8z", LineEncoding::Utf8, false},
        {"the overlong zero", "\xC0\x80", LineEncoding::Utf8, false},
        {"an overlong slash", "\xE0\x80\xAF", LineEncoding::Utf8, false},
        {"an overlong four-byte form", "\xF0\x8F\xBF\xBF", LineEncoding::Utf8, false},
        {"a surrogate", "\xED\xA0\x80", LineEncoding::Utf8, false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", LineEncoding::Utf8, false},
        {"a lone continuation byte", "a\x80", LineEncoding::Utf8, false},
        {"a lead byte that is never one", "\xFF", LineEncoding::Utf8, false},
        {"a zero byte is a character", "a\0b"sv, LineEncoding::Utf8, true},
        {"GB18030 two and four bytes", "\xD6\xD0\x81\x30\x81\x30", LineEncoding::Gb18030, true},
        {"GB18030 cut short", "\xD6", LineEncoding::Gb18030, false},
        {"GB18030 four bytes cut short", "\x81\x30\x81", LineEncoding::Gb18030, false},
        {"GB18030 0x80", "\x80", LineEncoding::Gb18030, false},
        {"Windows-1252, every byte", "\x80\x81\xFF", LineEncoding::Windows1252, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWellFormed(c.text, c.encoding), c.wellFormed) << c.what;
    }
}

}  // namespace
}  // namespace tarnwick
