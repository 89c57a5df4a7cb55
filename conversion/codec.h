#pragma once

#include <bit>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// What the program knows of the encodings it reads and writes, each fact once: the marks, the
// lengths of characters, and the bytes of the few characters the forms treat specially.

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
inline constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
inline constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// The byte order a UTF-16 mark at the start of bytes announces; nothing without one.
std::optional<std::endian> Utf16MarkOrder(std::string_view start);

// The length a UTF-8 lead byte announces; 1 for ASCII and for a byte that leads nothing.
std::size_t Utf8AnnouncedLength(unsigned char lead);

// The length of the well-formed UTF-8 character at `at`, or 0: no overlong forms, no
// surrogates, nothing above U+10FFFF, nothing cut short.
std::size_t WellFormedUtf8Length(std::string_view text, std::size_t at = 0);

constexpr bool IsHighSurrogate(char32_t code) {
    return code >= 0xD800 && code <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t code) {
    return code >= 0xDC00 && code <= 0xDFFF;
}
constexpr bool IsSurrogate(char32_t code) {
    return code >= 0xD800 && code <= 0xDFFF;
}
// The character a high and a low surrogate stand for together.
constexpr char32_t FromSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// False, appending nothing, for a surrogate or a code above U+10FFFF.
bool AppendUtf8(char32_t code, std::string& out);

inline constexpr int kGb18030Invalid = -1;
inline constexpr int kGb18030CutOff = -2;

// The length of the GB18030 sequence that text starts with by the shape of its bytes (1, 2 or
// 4), kGb18030Invalid, or kGb18030CutOff when text ends inside a sequence that may yet be whole.
int Gb18030Length(std::string_view text);

// Four-byte sequences count up from 81 30 81 30 (index 0); U+0080 to U+00A3 are the first,
// and U+10000 on follow in order from 90 30 81 30.
inline constexpr long kGb18030FirstSupplementaryIndex = 189000;

// Whether a four-byte sequence lies in the ranges that hold characters (what ICU's decoder
// takes); the others have the shape but stand for nothing.
bool Gb18030FourBytesMapped(std::string_view four);

// The four-byte sequence at `index` in that order.
void AppendGb18030FourBytes(long index, std::string& out);

// A character given by its text in each encoding; empty where the encoding has no such
// character.
struct EncodedChar {
    std::string_view utf8;
    std::string_view gb18030;
    std::string_view windows1252 = {};
};

// VB.NET reads these as quotes and line ends, JavaScript the last two as line ends.
inline constexpr EncodedChar kLeftDoubleQuote{"\u201c", "\xa1\xb0", "\x93"};
inline constexpr EncodedChar kRightDoubleQuote{"\u201d", "\xa1\xb1", "\x94"};
inline constexpr EncodedChar kFullWidthQuote{"\uff02", "\xa3\xa2"};
inline constexpr EncodedChar kNextLine{"\u0085", "\x81\x30\x81\x35"};
inline constexpr EncodedChar kLineSeparator{"\u2028", "\x81\x36\xa6\x35"};
inline constexpr EncodedChar kParagraphSeparator{"\u2029", "\x81\x36\xa6\x36"};

}  // namespace tarnwick
