#include "conversion/reverse/java_source.h"

#include "conversion/ascii.h"
#include "conversion/codec.h"

namespace tarnwick::reverse {

std::size_t JavaConstantBytes(std::uint32_t code) {
    // Modified UTF-8 writes U+0000 as two bytes, and a character above U+FFFF as two surrogates of
    // three bytes each: U+1F600 counts 6, not 4.
    return code == 0 ? 2 : code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 6;
}

std::size_t JavaConstantBytes(std::string_view character, LineEncoding encoding) {
    const auto first = static_cast<unsigned char>(character[0]);
    if (encoding == LineEncoding::Windows1252) {
        // Three is the upper bound: the euro sign needs 3 bytes, an accented Latin letter only 2.
        return first < 0x80 ? 1 : 3;
    }
    if (encoding == LineEncoding::Utf8) {
        return character.size() == 4 ? 6 : character.size();
    }
    // In GB18030 a sequence of four bytes that starts at 0x90 or above lies beyond U+FFFF, so it
    // needs a surrogate pair; other long ones count as 3.
    return character.size() == 1 ? 1 : character.size() == 2 ? 3 : (first >= 0x90 ? 6 : 3);
}

namespace {

// One \u...HHHH from its backslash; the end is past it, or npos where four digits do not follow.
JavaUnicodeEscape ReadUnit(std::string_view text, std::size_t backslash) {
    std::size_t at = backslash + 1;
    while (at < text.size() && text[at] == 'u') {
        ++at;
    }
    std::uint32_t value = 0;
    for (int digit = 0; digit < 4; ++digit, ++at) {
        const int hex =
            at < text.size() ? ascii::HexValue(static_cast<unsigned char>(text[at])) : -1;
        if (hex < 0) {
            // `refused` stays empty here; ReadJavaUnicode recognises the npos and turns it into
            // BadEscape.
            return {.code = 0, .end = std::string_view::npos, .refused = std::nullopt};
        }
        value = value * 16 + static_cast<std::uint32_t>(hex);
    }
    return {.code = value, .end = at, .refused = std::nullopt};
}

}  // namespace

JavaUnicodeEscape ReadJavaUnicode(std::string_view text, std::size_t backslash) {
    const JavaUnicodeEscape first = ReadUnit(text, backslash);
    if (first.end == std::string_view::npos) {
        return JavaUnicodeEscape{.code = 0, .end = 0, .refused = RefusalKind::BadEscape};
    }
    if (IsHighSurrogate(first.code) && text.substr(first.end).starts_with("\\u")) {
        const JavaUnicodeEscape second = ReadUnit(text, first.end);
        if (second.end == std::string_view::npos) {
            return JavaUnicodeEscape{.code = 0, .end = 0, .refused = RefusalKind::BadEscape};
        }
        if (IsLowSurrogate(second.code)) {
            return {.code = FromSurrogates(first.code, second.code),
                    .end = second.end,
                    .refused = std::nullopt};
        }
    }
    if (IsSurrogate(first.code)) {
        return JavaUnicodeEscape{.code = 0, .end = 0, .refused = RefusalKind::NoSuchCharacter};
    }
    return first;
}

}  // namespace tarnwick::reverse
