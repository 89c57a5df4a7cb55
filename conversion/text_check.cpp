/*
 * Walks the bytes as alternating runs: ASCII is skipped by the scanner's search, and the rest is
 * measured one character at a time by a length function given as a template argument. Both length
 * functions answer alike: a positive length, 0 for malformed or -1 for cut off, which CheckWith
 * turns into a TextCheck. The public functions only pick the instantiation for the scan level.
 */
#include "conversion/text_check.h"

#include "conversion/codec.h"

namespace tarnwick {
namespace {

// Does both bounds in one comparison, since a byte below low wraps round to a large value: 0x41 -
// 0x80 gives 193, above 0xBF - 0x80 = 63. It needs low <= high.
inline bool Between(unsigned char byte, unsigned char low, unsigned char high) {
    return static_cast<unsigned char>(byte - low) <= high - low;
}

// The length of the UTF-8 character at `at`, 0 where it is malformed, or -1 where `end` cuts
// it off.
inline int Utf8Length(const unsigned char* at, const unsigned char* end) {
    const unsigned char lead = at[0];
    // These bound the second byte alone, the only one whose range depends on the lead; later ones
    // always run from 0x80 to 0xBF.
    unsigned char low = 0x80, high = 0xBF;
    int length;
    if (Between(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (Between(lead, 0xE0, 0xEF)) {
        length = 3;
        // After 0xE0 a second byte below 0xA0 would be an overlong form, and after 0xED one above
        // 0x9F would begin a surrogate: ED A0 80 would be U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (Between(lead, 0xF0, 0xF4)) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    const auto left = end - at;
    if (left < 2) {
        return -1;
    }
    if (!Between(at[1], low, high)) {
        return 0;
    }
    for (int i = 2; i < length; ++i) {
        // Tested only after the bytes before it proved good, so E4 BD at the end is cut off, while
        // E4 41 is malformed even there.
        if (left <= i) {
            return -1;
        }
        if (!Between(at[i], 0x80, 0xBF)) {
            return 0;
        }
    }
    return length;
}

// The same for GB18030.
inline int Gb18030LengthAt(const unsigned char* at, const unsigned char* end) {
    if (end - at >= 2 && Between(at[0], 0x81, 0xFE) &&
        (Between(at[1], 0x40, 0x7E) || Between(at[1], 0x80, 0xFE))) {
        return 2;
    }
    const std::string_view rest(reinterpret_cast<const char*>(at),
                                static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - at, 4)));
    const int length = Gb18030Length(rest);
    if (length == kGb18030CutOff) {
        return -1;
    }
    if (length == kGb18030Invalid || (length == 4 && !Gb18030FourBytesMapped(rest))) {
        return 0;
    }
    return length;
}

// Skips ASCII a vector at a time, and decodes each run of other characters up to the next
// ASCII byte.
template <class L, int (*kLength)(const unsigned char*, const unsigned char*)>
inline TextCheck CheckWith(std::string_view bytes) {
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const auto* const uend = reinterpret_cast<const unsigned char*>(end);
    const char* at = begin;
    while ((at = scan::FindNonAsciiIn<L>(at, end)) != end) {
        const auto* p = reinterpret_cast<const unsigned char*>(at);
        // Steps by whole characters, because the second byte of a GB18030 pair may itself be in
        // the ASCII range and must not end the run.
        while (p != uend && *p >= 0x80) {
            const int length = kLength(p, uend);
            if (length <= 0) {
                const auto where =
                    static_cast<std::size_t>(reinterpret_cast<const char*>(p) - begin);
                // Either way the position is where the character starts: "ab" followed by E4 BD
                // gives valid with a cut of 2.
                return length == 0 ? TextCheck{false, where} : TextCheck{true, where};
            }
            p += length;
        }
        at = reinterpret_cast<const char*>(p);
    }
    return {true, bytes.size()};
}

#if defined(TARNWICK_SCAN_X86)
TARNWICK_SCAN_AVX2 TextCheck CheckUtf8Avx2(std::string_view bytes) {
    return CheckWith<scan::Avx2, Utf8Length>(bytes);
}
TARNWICK_SCAN_AVX2 TextCheck CheckGb18030Avx2(std::string_view bytes) {
    return CheckWith<scan::Avx2, Gb18030LengthAt>(bytes);
}
#endif

}  // namespace

TextCheck CheckUtf8(std::string_view bytes, scan::Level level) {
    switch (level) {
#if defined(TARNWICK_SCAN_X86)
        case scan::Level::Avx2:
            return CheckUtf8Avx2(bytes);
        case scan::Level::Sse2:
            return CheckWith<scan::Sse2, Utf8Length>(bytes);
#endif
        default:
            return CheckWith<scan::Portable, Utf8Length>(bytes);
    }
}

TextCheck CheckGb18030(std::string_view bytes, scan::Level level) {
    switch (level) {
#if defined(TARNWICK_SCAN_X86)
        case scan::Level::Avx2:
            return CheckGb18030Avx2(bytes);
        case scan::Level::Sse2:
            return CheckWith<scan::Sse2, Gb18030LengthAt>(bytes);
#endif
        default:
            return CheckWith<scan::Portable, Gb18030LengthAt>(bytes);
    }
}

}  // namespace tarnwick
