#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARNWICK_SCAN_X86 1
#endif

// The byte search that the engine's loops are built on: which of the next 8, 16 or 32 bytes are
// one of a few wanted bytes, as a bit mask. A level is chosen once at run time, so a build for
// any x86-64 still takes 32 bytes at a time where the processor has AVX2.
namespace tarnwick::scan {

enum class Level { Portable, Sse2, Avx2 };

// Every level this processor runs, lowest first, and the best of them.
std::span<const Level> Levels();
Level DetectedLevel();

// The level the engine scans at unless a caller names one: the detected one, or the one that
// TARNWICK_SCAN_LEVEL=portable|sse2|avx2 forces, so that tests and benchmarks reach the lower
// levels' code on a machine that would never choose it.
Level ActiveLevel();

// "portable", "sse2" or "avx2", as TARNWICK_SCAN_LEVEL spells them.
std::string_view LevelName(Level level);

// The level that `forced` (TARNWICK_SCAN_LEVEL's value, empty when unset) picks among the
// runnable ones. A name that is no level, or a level this processor lacks, falls back to the
// best runnable one with a one-line `warning` saying so: the run goes on at the level the
// warning names, and ByteScan.TheEngineScansAtTheForcedLevel fails.
struct LevelChoice {
    Level level;
    std::string warning;
};
LevelChoice ChooseLevel(std::string_view forced, std::span<const Level> runnable);

// At most this many wanted bytes; unused places repeat the first.
inline constexpr std::size_t kMaxWanted = 8;

struct Wanted {
    std::array<unsigned char, kMaxWanted> bytes{};
    std::size_t count = 0;

    // False when there is no room left.
    bool Add(unsigned char byte) {
        if (count == kMaxWanted) {
            return false;
        }
        if (count == 0) {
            bytes.fill(byte);
        }
        bytes[count++] = byte;
        return true;
    }
};

// Each level gives, for the kWidth bytes at `at`, one mask per byte of `bytes` with a bit set
// (the first byte lowest) where the byte is that one. Only masks leave a level, never vectors.

// Eight bytes as one word: a wanted byte becomes zero under the xor, and the carry-free test
// below marks exactly the zero bytes (the common shortcut also marks some bytes after one).
struct Portable {
    static constexpr std::size_t kWidth = 8;

    template <std::size_t N>
    static std::array<std::uint32_t, N> Equal(const char* at,
                                              const std::array<unsigned char, N>& bytes) {
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        if constexpr (std::endian::native == std::endian::big) {
            word = std::byteswap(word);
        }
        std::array<std::uint32_t, N> masks;
        for (std::size_t i = 0; i < N; ++i) {
            const std::uint64_t x = word ^ (std::uint64_t{0x0101010101010101} * bytes[i]);
            const std::uint64_t zeros = ~(((x & kLow7) + kLow7) | x | kLow7);
            masks[i] = static_cast<std::uint32_t>(((zeros >> 7) * 0x0102040810204080) >> 56);
        }
        return masks;
    }

    // The bytes at `at` with their high bit set, as bits.
    static std::uint32_t HighBits(const char* at) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        if constexpr (std::endian::native == std::endian::big) {
            word = std::byteswap(word);
        }
        return static_cast<std::uint32_t>(
            (((word & 0x8080808080808080) >> 7) * 0x0102040810204080) >> 56);
    }
};

#if defined(TARNWICK_SCAN_X86)
struct Sse2 {
    static constexpr std::size_t kWidth = 16;

    template <std::size_t N>
    __attribute__((target("sse2"))) static std::array<std::uint32_t, N> Equal(
        const char* at, const std::array<unsigned char, N>& bytes) {
        const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        std::array<std::uint32_t, N> masks;
        for (std::size_t i = 0; i < N; ++i) {
            const __m128i one = _mm_set1_epi8(static_cast<char>(bytes[i]));
            masks[i] = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(loaded, one)));
        }
        return masks;
    }

    __attribute__((target("sse2"))) static std::uint32_t HighBits(const char* at) {
        return static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))));
    }
};

struct Avx2 {
    static constexpr std::size_t kWidth = 32;

    template <std::size_t N>
    __attribute__((target("avx2"))) static std::array<std::uint32_t, N> Equal(
        const char* at, const std::array<unsigned char, N>& bytes) {
        const __m256i loaded = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        std::array<std::uint32_t, N> masks;
        for (std::size_t i = 0; i < N; ++i) {
            const __m256i one = _mm256_set1_epi8(static_cast<char>(bytes[i]));
            masks[i] =
                static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(loaded, one)));
        }
        return masks;
    }

    __attribute__((target("avx2"))) static std::uint32_t HighBits(const char* at) {
        return static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))));
    }
};
#endif

// The wanted bytes among the kWidth bytes at `at`, as bits.
template <class L>
std::uint32_t Match(const char* at, const Wanted& wanted) {
    std::uint32_t found = 0;
    for (std::uint32_t mask : L::Equal(at, wanted.bytes)) {
        found |= mask;
    }
    return found;
}

// Marks the function that runs a loop at the Avx2 level: everything it calls is compiled into
// it for AVX2, so Match is inlined there and nowhere else needs AVX2.
#define TARNWICK_SCAN_AVX2 __attribute__((target("avx2"), flatten))

// The mask of wanted bytes among the `size` (< kWidth) bytes at `at`, read without going past
// them.
template <class L>
std::uint32_t MatchShort(const char* at, std::size_t size, const Wanted& wanted) {
    char padded[L::kWidth] = {};
    std::memcpy(padded, at, size);
    return Match<L>(padded, wanted) & ((std::uint32_t{1} << size) - 1);
}

// The first wanted byte in [from, end), or end, comparing with the first N wanted bytes only
// (the places after count repeat the first).
template <class L, std::size_t N>
const char* FindInFirst(const char* from, const char* end, const Wanted& wanted) {
    std::array<unsigned char, N> bytes;
    std::copy_n(wanted.bytes.begin(), N, bytes.begin());
    for (; static_cast<std::size_t>(end - from) >= L::kWidth; from += L::kWidth) {
        std::uint32_t found = 0;
        for (std::uint32_t mask : L::Equal(from, bytes)) {
            found |= mask;
        }
        if (found != 0) {
            return from + std::countr_zero(found);
        }
    }
    if (from == end) {
        return end;
    }
    const std::uint32_t found = MatchShort<L>(from, static_cast<std::size_t>(end - from), wanted);
    return found != 0 ? from + std::countr_zero(found) : end;
}

// The first wanted byte in [from, end), or end: as few compares a vector as there are bytes.
template <class L>
const char* FindIn(const char* from, const char* end, const Wanted& wanted) {
    switch (wanted.count) {
        case 0:
        case 1:
            return FindInFirst<L, 1>(from, end, wanted);
        case 2:
            return FindInFirst<L, 2>(from, end, wanted);
        case 3:
            return FindInFirst<L, 3>(from, end, wanted);
        case 4:
            return FindInFirst<L, 4>(from, end, wanted);
        default:
            return FindInFirst<L, kMaxWanted>(from, end, wanted);
    }
}

// The last wanted byte in [from, end), or end.
template <class L>
const char* FindLastIn(const char* from, const char* end, const Wanted& wanted) {
    const char* to = end;
    for (; static_cast<std::size_t>(to - from) >= L::kWidth; to -= L::kWidth) {
        if (const std::uint32_t found = Match<L>(to - L::kWidth, wanted)) {
            return to - L::kWidth + (31 - std::countl_zero(found));
        }
    }
    if (to == from) {
        return end;
    }
    const std::uint32_t found = MatchShort<L>(from, static_cast<std::size_t>(to - from), wanted);
    return found != 0 ? from + (31 - std::countl_zero(found)) : end;
}

// The first byte in [from, end) with its high bit set (no ASCII byte), or end.
template <class L>
const char* FindNonAsciiIn(const char* from, const char* end) {
    for (; static_cast<std::size_t>(end - from) >= L::kWidth; from += L::kWidth) {
        if (const std::uint32_t high = L::HighBits(from)) {
            return from + std::countr_zero(high);
        }
    }
    for (; from != end && static_cast<unsigned char>(*from) < 0x80; ++from) {
    }
    return from;
}

// FindIn, FindLastIn and FindNonAsciiIn at the given level.
const char* Find(const char* from, const char* end, const Wanted& wanted, Level level);
const char* FindLast(const char* from, const char* end, const Wanted& wanted, Level level);
const char* FindNonAscii(const char* from, const char* end, Level level);

}  // namespace tarnwick::scan
