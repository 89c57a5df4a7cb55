#include "conversion/characters.h"

namespace tarnwick {
namespace {

unsigned char ByteAt(std::string_view text, std::size_t at) {
    return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
}

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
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
        const std::size_t length = CharacterLength(text, at, encoding);
        if (length == 1 && static_cast<unsigned char>(text[at]) >= 0x80) {
            return false;
        }
        at += length;
    }
    return true;
}

}  // namespace tarnwick
