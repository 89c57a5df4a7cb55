#include "conversion/byte_scan.h"

#include <vector>

namespace tarnwick::scan {
namespace {

#if defined(TARNWICK_SCAN_X86)
TARNWICK_SCAN_AVX2 const char* FindAvx2(const char* from, const char* end, const Wanted& wanted) {
    return FindIn<Avx2>(from, end, wanted);
}

TARNWICK_SCAN_AVX2 const char* FindLastAvx2(const char* from, const char* end,
                                            const Wanted& wanted) {
    return FindLastIn<Avx2>(from, end, wanted);
}
#endif

std::vector<Level> RunnableLevels() {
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

Level BestLevel() {
    static const Level best = Levels().back();
    return best;
}

const char* Find(const char* from, const char* end, const Wanted& wanted, Level level) {
    switch (level) {
#if defined(TARNWICK_SCAN_X86)
        case Level::Avx2:
            return FindAvx2(from, end, wanted);
        case Level::Sse2:
            return FindIn<Sse2>(from, end, wanted);
#endif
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

}  // namespace tarnwick::scan
