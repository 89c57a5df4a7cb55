/*
 * Picks the instruction set for the byte searches once per process and sends each search to the
 * loop built for it. The processor is probed on first use, giving a list of levels from which the
 * active one is taken, subject to an environment variable. The search functions then switch on the
 * level their caller passes, without checking that the processor runs it, so a level should come
 * from that list.
 */
#include "conversion/byte_scan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tarnwick::scan {
namespace {

#if defined(TARNWICK_SCAN_X86)
// The AVX2 loops sit behind plain functions of their own so that their instructions stay out of
// the dispatching switch, which has to run on any processor.
TARNWICK_SCAN_AVX2 const char* FindAvx2(const char* from, const char* end, const Wanted& wanted) {
    return FindIn<Avx2>(from, end, wanted);
}

TARNWICK_SCAN_AVX2 const char* FindLastAvx2(const char* from, const char* end,
                                            const Wanted& wanted) {
    return FindLastIn<Avx2>(from, end, wanted);
}

TARNWICK_SCAN_AVX2 const char* FindNonAsciiAvx2(const char* from, const char* end) {
    return FindNonAsciiIn<Avx2>(from, end);
}
#endif

std::vector<Level> RunnableLevels() {
    // Portable needs no probe, so the list is never empty and back() is valid. The order matters
    // too: the last entry is taken as the best.
    std::vector<Level> levels{Level::Portable};
#if defined(TARNWICK_SCAN_X86)
    if (__builtin_cpu_supports("sse2")) {
        levels.push_back(Level::Sse2);
    }
    if (__builtin_cpu_supports("avx2")) {
        levels.push_back(Level::Avx2);
    }
#endif
    return levels;
}

}  // namespace

std::span<const Level> Levels() {
    static const std::vector<Level> levels = RunnableLevels();
    return levels;
}

Level DetectedLevel() {
    return Levels().back();
}

std::string_view LevelName(Level level) {
    switch (level) {
        case Level::Avx2:
            return "avx2";
        case Level::Sse2:
            return "sse2";
        default:
            return "portable";
    }
}

LevelChoice ChooseLevel(std::string_view forced, std::span<const Level> runnable) {
    const Level best = runnable.back();
    if (forced.empty()) {
        return {best, {}};
    }
    const std::string fallback = "; scanning at " + std::string(LevelName(best));
    for (Level level : {Level::Portable, Level::Sse2, Level::Avx2}) {
        if (forced != LevelName(level)) {
            continue;
        }
        // With "avx2" forced and only portable and sse2 runnable, this returns Sse2 and a warning
        // ending in "; scanning at sse2".
        if (std::find(runnable.begin(), runnable.end(), level) == runnable.end()) {
            return {best, "TARNWICK_SCAN_LEVEL=" + std::string(forced) +
                              ": this processor lacks it" + fallback};
        }
        return {level, {}};
    }
    // Names are compared exactly, so "AVX2" in capitals ends here as well.
    return {best, "TARNWICK_SCAN_LEVEL=" + std::string(forced) + " is not portable, sse2 or avx2" +
                      fallback};
}

Level ActiveLevel() {
    // The static's initialiser runs once, so a warning is printed at most once and later changes
    // to the variable have no effect.
    static const Level active = [] {
        const char* forced = std::getenv("TARNWICK_SCAN_LEVEL");
        // getenv gives null for an unset variable, which a string_view must not be built from.
        const LevelChoice choice = ChooseLevel(forced ? forced : "", Levels());
        if (!choice.warning.empty()) {
            std::fprintf(stderr, "%s\n", choice.warning.c_str());
        }
        return choice.level;
    }();
    return active;
}

const char* Find(const char* from, const char* end, const Wanted& wanted, Level level) {
    switch (level) {
#if defined(TARNWICK_SCAN_X86)
        case Level::Avx2:
            return FindAvx2(from, end, wanted);
        case Level::Sse2:
            return FindIn<Sse2>(from, end, wanted);
#endif
        // Without x86 support compiled in, every level lands here.
        default:
            return FindIn<Portable>(from, end, wanted);
    }
}

const char* FindLast(const char* from, const char* end, const Wanted& wanted, Level level) {
    switch (level) {
#if defined(TARNWICK_SCAN_X86)
        case Level::Avx2:
            return FindLastAvx2(from, end, wanted);
        case Level::Sse2:
            return FindLastIn<Sse2>(from, end, wanted);
#endif
        default:
            return FindLastIn<Portable>(from, end, wanted);
    }
}

// A range that is empty or all ASCII gives end, never null.
const char* FindNonAscii(const char* from, const char* end, Level level) {
    switch (level) {
#if defined(TARNWICK_SCAN_X86)
        case Level::Avx2:
            return FindNonAsciiAvx2(from, end);
        case Level::Sse2:
            return FindNonAsciiIn<Sse2>(from, end);
#endif
        default:
            return FindNonAsciiIn<Portable>(from, end);
    }
}

}  // namespace tarnwick::scan
