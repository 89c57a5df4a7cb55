#include "conversion/character_writers.h"

#include <iterator>
#include <string_view>

namespace tarnwick {
namespace {

// The forms' special characters outside the four-byte ranges AppendGb18030 counts (NEL is in one).
constexpr EncodedChar kCharactersOutsideTheTable[] = {
    kLeftDoubleQuote, kRightDoubleQuote, kLineSeparator, kParagraphSeparator, kFullWidthQuote,
};

}  // namespace

bool AppendGb18030(char32_t code, std::string& out) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
        return true;
    }
    // Among these, the C1 controls that Jsp's exact mode writes as \u escapes.
    if (code <= 0xA3) {
        AppendGb18030FourBytes(static_cast<long>(code - 0x80), out);
        return true;
    }
    if (code >= 0x10000 && code <= 0x10FFFF) {
        AppendGb18030FourBytes(kGb18030FirstSupplementaryIndex + static_cast<long>(code - 0x10000),
                               out);
        return true;
    }
    std::string utf8;
    AppendUtf8(code, utf8);
    for (const EncodedChar& character : kCharactersOutsideTheTable) {
        if (character.utf8 == utf8) {
            out.append(character.gb18030);
            return true;
        }
    }
    return false;
}

bool AppendWindows1252(char32_t code, std::string& out) {
    // What the bytes 0x80 to 0x9f stand for.
    constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
        out.push_back(static_cast<char>(code));
        return true;
    }
    for (std::size_t i = 0; i < std::size(kHigh); ++i) {
        if (kHigh[i] == code) {
            out.push_back(static_cast<char>(0x80 + i));
            return true;
        }
    }
    return false;
}

}  // namespace tarnwick
