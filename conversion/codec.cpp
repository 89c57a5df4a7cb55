/*
 * Holds the byte arithmetic of UTF-8 and GB18030: measuring a sequence, checking it and building
 * one from a number. Reads go through ByteAt, which gives 0 past the end, so the length checks
 * must tell a real zero byte from missing text. The GB18030 functions for four-byte sequences
 * treat the bytes as digits of a mixed-radix number, and one reverses the other.
 */
#include "conversion/codec.h"

namespace tarnwick {
namespace {

unsigned char ByteAt(std::string_view text, std::size_t at) {
    return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
}

bool InRange(unsigned byte, unsigned low, unsigned high) {
    return byte >= low && byte <= high;
}

// These ranges of four-byte GB18030 sequences hold characters.
constexpr long kLastBmpIndex = 39419;              // 0x84 0x31 0xA4 0x39
constexpr long kLastSupplementaryIndex = 1237575;  // 0xE3 0x32 0x9A 0x35

}  // namespace

std::optional<std::endian> Utf16MarkOrder(std::string_view start) {
    if (start.starts_with(kUtf16LeMark)) {
        return std::endian::little;
    }
    if (start.starts_with(kUtf16BeMark)) {
        return std::endian::big;
    }
    return std::nullopt;
}

// Goes by the lead's size alone: 0xC0 announces 2 and 0xFF announces 4, though neither starts a
// well-formed character.
std::size_t Utf8AnnouncedLength(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

std::size_t WellFormedUtf8Length(std::string_view text, std::size_t at) {
    const unsigned char lead = ByteAt(text, at);
    // The second byte's range depends on the lead; the later ones are plain continuations.
    struct Shape {
        unsigned char low, high;
        std::size_t length;
    };
    // The narrowed second bytes shut out overlong forms (E0, F0), surrogates (ED) and codes above
    // U+10FFFF (F4). ED must be tested before the range E1 to EF that contains it: ED A0 80 would
    // be U+D800, and fails because A0 is above 9F.
    const Shape shape = lead < 0x80                 ? Shape{0, 0, 1}
                        : InRange(lead, 0xC2, 0xDF) ? Shape{0x80, 0xBF, 2}
                        : lead == 0xE0              ? Shape{0xA0, 0xBF, 3}
                        : lead == 0xED              ? Shape{0x80, 0x9F, 3}
                        : InRange(lead, 0xE1, 0xEF) ? Shape{0x80, 0xBF, 3}
                        : lead == 0xF0              ? Shape{0x90, 0xBF, 4}
                        : lead == 0xF4              ? Shape{0x80, 0x8F, 4}
                        : InRange(lead, 0xF1, 0xF3) ? Shape{0x80, 0xBF, 4}
                                                    : Shape{0, 0, 0};
    if (shape.length <= 1) {
        // At the end of the text the lead reads as 0 and looks like ASCII; the size check makes
        // that 0, while a real NUL byte gives 1.
        return at < text.size() ? shape.length : 0;
    }
    if (at + shape.length > text.size()) {
        return 0;
    }
    if (!InRange(ByteAt(text, at + 1), shape.low, shape.high)) {
        return 0;
    }
    for (std::size_t i = 2; i < shape.length; ++i) {
        if (!InRange(ByteAt(text, at + i), 0x80, 0xBF)) {
            return 0;
        }
    }
    return shape.length;
}

bool AppendUtf8(char32_t code, std::string& out) {
    // Tested before any byte is written, so a refused code leaves `out` untouched.
    if (code > 0x10FFFF || IsSurrogate(code)) {
        return false;
    }
    const auto put = [&out](char32_t byte) { out.push_back(static_cast<char>(byte)); };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | code >> 6);
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        put(0xE0 | code >> 12);
        put(0x80 | (code >> 6 & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | code >> 18);
        put(0x80 | (code >> 12 & 0x3F));
        put(0x80 | (code >> 6 & 0x3F));
        put(0x80 | (code & 0x3F));
    }
    return true;
}

// Each byte is judged before the next is asked for, so cut off means that what is there could
// still become whole: 81 30 is cut off, but 81 30 20 is already invalid.
int Gb18030Length(std::string_view text) {
    if (text.empty()) {
        return kGb18030CutOff;
    }
    const unsigned first = ByteAt(text, 0);
    if (first < 0x80) {
        return 1;
    }
    if (!InRange(first, 0x81, 0xFE)) {
        return kGb18030Invalid;
    }
    if (text.size() < 2) {
        return kGb18030CutOff;
    }
    const unsigned second = ByteAt(text, 1);
    // The second byte may be ASCII, such as 0x5C, the backslash, so a plain byte search can hit
    // the middle of a character.
    if (InRange(second, 0x40, 0x7E) || InRange(second, 0x80, 0xFE)) {
        return 2;
    }
    if (!InRange(second, 0x30, 0x39)) {
        return kGb18030Invalid;
    }
    if (text.size() < 3) {
        return kGb18030CutOff;
    }
    if (!InRange(ByteAt(text, 2), 0x81, 0xFE)) {
        return kGb18030Invalid;
    }
    if (text.size() < 4) {
        return kGb18030CutOff;
    }
    return InRange(ByteAt(text, 3), 0x30, 0x39) ? 4 : kGb18030Invalid;
}

// Expects four bytes that Gb18030Length has measured as 4; the shape is not checked again. 84 31
// A4 39 gives ((3 * 10 + 1) * 126 + 35) * 10 + 9 = 39419, the last index of the first range.
bool Gb18030FourBytesMapped(std::string_view four) {
    const long index =
        ((static_cast<long>(ByteAt(four, 0) - 0x81) * 10 + (ByteAt(four, 1) - 0x30)) * 126 +
         (ByteAt(four, 2) - 0x81)) *
            10 +
        (ByteAt(four, 3) - 0x30);
    return index <= kLastBmpIndex ||
           (index >= kGb18030FirstSupplementaryIndex && index <= kLastSupplementaryIndex);
}

// Splits the index into digits of base 10, 126 and 10 below the lead byte: 7935 gives 0, 6, 37 and
// 5, hence 81 36 A6 35, which is U+2028. The index must be from 0 to 1587599, or the lead leaves
// 0x81 to 0xFE.
void AppendGb18030FourBytes(long index, std::string& out) {
    const char bytes[4] = {
        static_cast<char>(0x81 + index / 12600), static_cast<char>(0x30 + index / 1260 % 10),
        static_cast<char>(0x81 + index / 10 % 126), static_cast<char>(0x30 + index % 10)};
    out.append(bytes, 4);
}

}  // namespace tarnwick
