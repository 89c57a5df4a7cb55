/*
 * Measures and checks characters in three encodings. CharacterLength is lenient and returns at
 * least 1, so a loop over broken text still moves on; IsWellFormed walks the text by whole
 * characters and stops at the first sequence that is not one.
 */
#include "conversion/characters.h"

#include <algorithm>

#include "conversion/codec.h"

namespace tarnwick {
namespace {

unsigned char ByteAt(std::string_view text, std::size_t at) {
    return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
}

}  // namespace

std::size_t CharacterLength(std::string_view text, std::size_t at, LineEncoding encoding) {
    const unsigned char lead = ByteAt(text, at);
    if (encoding == LineEncoding::Windows1252) {
        return 1;
    }
    if (encoding == LineEncoding::Utf8) {
        const std::size_t expected = Utf8AnnouncedLength(lead);
        std::size_t length = 1;
        // Past the end ByteAt gives 0, which is no continuation byte, so a sequence cut short
        // stops at the end of the text.
        while (length < expected && (ByteAt(text, at + length) & 0xC0) == 0x80) {
            ++length;
        }
        return length;
    }
    // A byte that starts no whole sequence stands alone.
    const int length = Gb18030Length(text.substr(std::min(at, text.size())));
    return length > 0 ? static_cast<std::size_t>(length) : 1;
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
        // In GB18030 a single-byte character is below 0x80, so length 1 on a higher byte is
        // CharacterLength's fallback for an invalid or cut-off sequence. Four-byte sequences pass
        // by shape alone, mapped or not.
        if (length == 1 && static_cast<unsigned char>(text[at]) >= 0x80) {
            return false;
        }
        at += length;
    }
    return true;
}

}  // namespace tarnwick
