#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/byte_scan.h"
#include "conversion/script_conversion.h"

namespace tarnwick {
namespace {

// Every level finds the same first and last wanted byte as a plain search, wherever it lies and
// whatever bytes (high ones, ones next to the wanted ones) surround it.
TEST(ByteScan, EveryLevelFindsTheFirstWantedByte) {
    scan::Wanted wanted;
    for (int byte : {0x22, 0x0a, 0x0d, 0x80, 0xff}) {  // quote, LF, CR and two high bytes
        wanted.Add(static_cast<unsigned char>(byte));
    }
    const std::string wantedBytes(wanted.bytes.begin(), wanted.bytes.begin() + wanted.count);
    const std::string near = std::string("!#\x0b\x0c\x0e\x7f\x81\xfe", 8) + wantedBytes;
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 100, 'a');
        for (char& c : text) {
            c = near[random() % near.size()];
        }
        const auto offset = static_cast<std::size_t>(random() % 3);  // unaligned starts too
        const char* from = text.data() + std::min(offset, text.size());
        const char* end = text.data() + text.size();
        const char* expected =
            std::find_first_of(from, end, wantedBytes.begin(), wantedBytes.end());
        const auto isWanted = [&](char c) { return wantedBytes.find(c) != std::string::npos; };
        const auto last = std::find_if(std::make_reverse_iterator(end),
                                       std::make_reverse_iterator(from), isWanted);
        const char* expectedLast = last.base() == from ? end : last.base() - 1;
        for (scan::Level level : scan::Levels()) {
            ASSERT_EQ(scan::Find(from, end, wanted, level) - from, expected - from)
                << scan::LevelName(level) << " in " << testing::PrintToString(text);
            ASSERT_EQ(scan::FindLast(from, end, wanted, level) - from, expectedLast - from)
                << scan::LevelName(level) << ", the last, in " << testing::PrintToString(text);
        }
    }
}

// The processor's own account, from the kernel rather than the compiler's built-ins.
std::set<std::string> CpuFlags() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::set<std::string> flags;
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.starts_with("flags")) {
            std::istringstream words(line.substr(line.find(':') + 1));
            for (std::string flag; words >> flag;) {
                flags.insert(flag);
            }
            break;
        }
    }
    return flags;
}

TEST(ByteScan, ThisMachineRunsEveryLevelItsProcessorHas) {
    std::vector<scan::Level> expected{scan::Level::Portable};
#if defined(__x86_64__) || defined(__i386__)
    const std::set<std::string> flags = CpuFlags();
    if (flags.empty()) {
        GTEST_SKIP() << "/proc/cpuinfo gives no flags here";
    }
    if (flags.contains("sse2")) {
        expected.push_back(scan::Level::Sse2);
    }
    if (flags.contains("avx2")) {
        expected.push_back(scan::Level::Avx2);
    }
#endif
    const auto levels = scan::Levels();
    EXPECT_EQ(std::vector<scan::Level>(levels.begin(), levels.end()), expected);
    EXPECT_EQ(scan::DetectedLevel(), expected.back());
}

// What a test author gets from TARNWICK_SCAN_LEVEL: the level named, or, for a name that is no
// level or a level the processor lacks, the best one and a warning.
TEST(ByteScan, TheForcedLevelIsChosenWhereThisProcessorRunsIt) {
    using enum scan::Level;
    const std::vector<scan::Level> all{Portable, Sse2, Avx2};
    const std::vector<scan::Level> noAvx2{Portable, Sse2};
    const struct {
        std::string_view forced;
        const std::vector<scan::Level>& runnable;
        scan::Level level;
        std::string_view warning;
    } cases[] = {
        {"", all, Avx2, ""},
        {"portable", all, Portable, ""},
        {"sse2", all, Sse2, ""},
        {"avx2", all, Avx2, ""},
        {"sse2", noAvx2, Sse2, ""},
        {"avx2", noAvx2, Sse2,
         "TARNWICK_SCAN_LEVEL=avx2: this processor lacks it; scanning at sse2"},
        {"AVX2", all, Avx2,
         "TARNWICK_SCAN_LEVEL=AVX2 is not portable, sse2 or avx2; scanning at avx2"},
        {"fast", noAvx2, Sse2,
         "TARNWICK_SCAN_LEVEL=fast is not portable, sse2 or avx2; scanning at sse2"},
    };
    for (const auto& c : cases) {
        const scan::LevelChoice choice = scan::ChooseLevel(c.forced, c.runnable);
        EXPECT_EQ(choice.level, c.level) << c.forced;
        EXPECT_EQ(choice.warning, c.warning) << c.forced;
    }
}

// Under a forced level (scripts/scan-levels.sh runs the tests once per level) the engine really
// scans at it, so a fallback fails here rather than passing at another level.
TEST(ByteScan, TheEngineScansAtTheForcedLevel) {
    const char* forced = std::getenv("TARNWICK_SCAN_LEVEL");
    if (forced == nullptr || *forced == '\0') {
        EXPECT_EQ(scan::ActiveLevel(), scan::DetectedLevel());
    } else {
        EXPECT_EQ(scan::LevelName(scan::ActiveLevel()), forced);
    }
}

// The stream at each level against the others, with pieces that cut the vector widths.
TEST(ByteScan, EveryLevelConvertsAlike) {
    std::string text;
    std::mt19937 random(11);
    // Escapes of several bytes, whole and cut short, fall on the vectors' edges too.
    const std::string run(40, 'b');
    const std::string bits[] = {
        "\"", "\\",   "$",   "@",  "\r", "\n",           "\r\n",     "a", "\xe4\xb8\xad",
        "</", "<!--", "<!-", "%>", "%",  "\xe2\x80\xa8", "\xe2\x80", run};
    for (int i = 0; i < 5000; ++i) {
        text += bits[random() % std::size(bits)];
    }
    for (Escaping mode : {Escaping::Table, Escaping::Exact}) {
        for (const ScriptForm& form : ScriptForms()) {
            const std::string whole = ConvertText(form, text, "\r\n", mode);
            for (scan::Level level : scan::Levels()) {
                for (std::size_t piece : {1, 15, 16, 17, 31, 32, 33, 70000}) {
                    ConversionStream stream(form, "\r\n", mode, LineEncoding::Utf8, level);
                    std::string out;
                    for (std::size_t at = 0; at < text.size(); at += piece) {
                        stream.Feed(std::string_view(text).substr(at, piece), out);
                    }
                    stream.Finish(out);
                    ASSERT_TRUE(out == whole) << form.name << " at the " << scan::LevelName(level)
                                              << " level, pieces of " << piece;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick
