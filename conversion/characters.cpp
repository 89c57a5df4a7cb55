#include "conversion/characters.h"

namespace tarnwick {
namespace {

unsigned char ByteAt(std::string_view text, std::size_t at) {
    return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
}

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 character at `at`, or 0: no overlong forms, no
// surrogates, nothing above U+10FFFF, nothing cut short.
std::size_t WellFormedUtf8Length(std::string_view text, std::size_t at) {
    const unsigned char lead = ByteAt(text, at);
    // The second byte's range depends on the lead; the later ones are plain continuations.
    struct Shape {
        unsigned char low, high;
        std::size_t length;
    };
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
        return shape.length;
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

}  // namespace

std::size_t CharacterLength(std::string_view text, std::size_t at, LineEncoding encoding) {
    const unsigned char lead = ByteAt(text, at);
    if (encoding == LineEncoding::Windows1252) {
        return 1;
    }
    if (encoding == LineEncoding::Utf8) {
        const std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::size_t length = 1;
        while (length < expected && (ByteAt(text, at + length) & 0xC0) == 0x80) {
            ++length;
        }
        return length;
    }
    if (!InRange(lead, 0x81, 0xFE)) {
        return 1;
    }
    const unsigned char second = ByteAt(text, at + 1);
    if (InRange(second, 0x40, 0x7E) || InRange(second, 0x80, 0xFE)) {
        return 2;
    }
    if (InRange(second, 0x30, 0x39) && InRange(ByteAt(text, at + 2), 0x81, 0xFE) &&
        InRange(ByteAt(text, at + 3), 0x30, 0x39)) {
        return 4;
    }
    return 1;
}

bool IsWellFormed(std::string_view text, LineEncoding encoding) {
    if (encoding == LineEncoding::Windows1252) {
        return true;  // every byte is a character
    }
    for (std::size_t at = 0; at < text.size();) {
        if (encoding == LineEncoding::Utf8) {
            const std::size_t length = WellFormedUtf8Length(text, at);
            if (length == 0) {
                return false;
            }
            at += length;
            continue;
        }
        const std::size_t length = CharacterLength(text, at, encoding);
        if (length == 1 && static_cast<unsigned char>(text[at]) >= 0x80) {
            return false;
        }
        at += length;
    }
    return true;
}

}  // namespace tarnwick
