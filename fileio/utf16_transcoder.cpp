/*
 * Joins bytes into 16-bit units, and units into characters that are appended as UTF-8. A half unit
 * or a high surrogate left at the end of one Feed waits in the object for the next, so pieces must
 * come in order, with Finish after the last. The first fault stays, and later calls do nothing but
 * report it.
 */
#include "fileio/utf16_transcoder.h"

#include "conversion/codec.h"

namespace tarnwick {

bool Utf16Transcoder::Feed(std::string_view bytes, std::string* out) {
    if (fault_ != Fault::None) {
        return false;
    }
    if (out != nullptr) {
        // A unit takes at most three UTF-8 bytes and a surrogate pair four; the extra 4 covers a
        // character begun in an earlier piece.
        out->reserve(out->size() + bytes.size() / 2 * 3 + 4);
    }
    auto unitAt = [this](unsigned char first, unsigned char second) {
        return static_cast<std::uint16_t>(bigEndian_ ? first << 8 | second : second << 8 | first);
    };
    std::size_t at = 0;
    if (cutByte_ >= 0 && !bytes.empty()) {
        const auto first = static_cast<unsigned char>(cutByte_);
        cutByte_ = -1;
        // The held byte used up bytes[0], so the pairs now start at 1.
        at = 1;
        if (!Unit(unitAt(first, static_cast<unsigned char>(bytes[0])), out)) {
            return false;
        }
    }
    for (; at + 1 < bytes.size(); at += 2) {
        if (!Unit(unitAt(static_cast<unsigned char>(bytes[at]),
                         static_cast<unsigned char>(bytes[at + 1])),
                  out)) {
            return false;
        }
    }
    if (at < bytes.size()) {
        cutByte_ = static_cast<unsigned char>(bytes[at]);
    }
    return true;
}

bool Utf16Transcoder::Finish() {
    if (fault_ == Fault::None && (cutByte_ >= 0 || highSurrogate_ != 0)) {
        fault_ = Fault::Malformed;
    }
    return fault_ == Fault::None;
}

// D83D is only stored; DE00 after it completes U+1F600. A zero unit after a high surrogate counts
// as Malformed, not ZeroCharacter.
bool Utf16Transcoder::Unit(std::uint16_t unit, std::string* out) {
    std::uint32_t code = unit;
    if (highSurrogate_ != 0) {
        if (!IsLowSurrogate(unit)) {
            fault_ = Fault::Malformed;
            return false;
        }
        code = FromSurrogates(highSurrogate_, unit);
        highSurrogate_ = 0;
    } else if (IsHighSurrogate(unit)) {
        highSurrogate_ = unit;
        return true;
    } else if (IsLowSurrogate(unit)) {
        fault_ = Fault::Malformed;
        return false;
    } else if (unit == 0) {
        fault_ = Fault::ZeroCharacter;
        return false;
    }
    if (out != nullptr) {
        AppendUtf8(static_cast<char32_t>(code), *out);
    }
    return true;
}

}  // namespace tarnwick
