#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/html_page.h"
#include "conversion/byte_scan.h"
#include "conversion/script_conversion.h"
#include "conversion/script_encoding.h"
#include "conversion/script_reverse.h"

namespace tarnwick {
namespace {

// In the run's header, since TARNWICK_SCAN_LEVEL may have forced a lower level than this
// machine's.
[[maybe_unused]] const bool kLevelShown = [] {
    benchmark::AddCustomContext("scan_level", std::string(scan::LevelName(scan::ActiveLevel())));
    return true;
}();

const std::string& Page() {
    static const std::string page = HtmlLikePage(10 << 20);
    return page;
}

const std::string& Gb18030Page() {
    static const std::string page = HtmlLikePage(10 << 20, true);
    return page;
}

// The same bytes as one line: each CR LF becomes two blanks.
std::string OneLine(std::string page) {
    std::ranges::replace(page, '\r', ' ');
    std::ranges::replace(page, '\n', ' ');
    return page;
}

// Read by read through the stream, each read's script then emptied, as tarnwick-convert does.
void StreamThrough(ConversionStream& stream, std::string_view page) {
    constexpr std::size_t kChunk = 1 << 17;
    std::string out;
    for (std::size_t at = 0; at < page.size(); at += kChunk) {
        stream.Feed(page.substr(at, kChunk), out);
        benchmark::DoNotOptimize(out.data());
        out.clear();
    }
    stream.Finish(out);
    benchmark::DoNotOptimize(out.data());
}

// The whole page into one buffer, as the window's Convert does.
void BM_ConvertText(benchmark::State& state) {
    const ScriptForm& form = ScriptForms()[static_cast<std::size_t>(state.range(0) - 1)];
    const std::string& page = Page();
    for (auto _ : state) {
        std::string out = ConvertText(form, page, "\r\n");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ConvertText)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Through the stream, as tarnwick-convert does.
void BM_Streamed(benchmark::State& state) {
    const ScriptForm& form = ScriptForms()[static_cast<std::size_t>(state.range(0) - 1)];
    const Escaping mode =
        state.range(1) == 1 || state.range(1) == 2 ? Escaping::Exact : Escaping::Table;
    const bool gb18030 = state.range(1) >= 2;
    const LineEncoding encoding = gb18030 ? LineEncoding::Gb18030 : LineEncoding::Utf8;
    const std::string& page = gb18030 ? Gb18030Page() : Page();
    for (auto _ : state) {
        ConversionStream stream(form, "\r\n", mode, encoding);
        StreamThrough(stream, page);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
// Form and mode (0: table, 1: exact, 2: exact on the same page in GB18030, 3: table on that
// page); the exact forms differ in how many escapes they look for.
BENCHMARK(BM_Streamed)
    ->ArgsProduct({benchmark::CreateDenseRange(1, kFormCount, 1), {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

// The page as one long line, by form and encoding (exact mode; 1: GB18030), to set beside
// BM_Streamed's same bytes in lines.
void BM_LongLine(benchmark::State& state) {
    const ScriptForm& form = ScriptForms()[static_cast<std::size_t>(state.range(0) - 1)];
    const bool gb18030 = state.range(1) != 0;
    static const std::string utf8 = OneLine(Page());
    static const std::string gb = OneLine(Gb18030Page());
    const std::string& page = gb18030 ? gb : utf8;
    for (auto _ : state) {
        ConversionStream stream(form, "\r\n", Escaping::Exact,
                                gb18030 ? LineEncoding::Gb18030 : LineEncoding::Utf8);
        StreamThrough(stream, page);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_LongLine)
    ->ArgsProduct({benchmark::CreateDenseRange(1, kFormCount, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Every style of every form beside its default, by form and style number; mode as above (UTF-8
// only). A heredoc's plan is made once per run, as tarnwick-convert's extra reading does.
void BM_Style(benchmark::State& state) {
    const ScriptForm& form = ScriptForms()[static_cast<std::size_t>(state.range(0))];
    const ScriptStyle& style = form.styles[static_cast<std::size_t>(state.range(1))];
    const Escaping mode = state.range(2) != 0 ? Escaping::Exact : Escaping::Table;
    const std::string& page = Page();
    state.SetLabel(std::string(form.plainName) + " " + std::string(style.name));
    for (auto _ : state) {
        const std::optional<HeredocPlan> plan = PlanFor(style.DialectFor(mode), page);
        ConversionStream stream(style, "\r\n", mode, LineEncoding::Utf8, scan::ActiveLevel(),
                                plan ? &*plan : nullptr);
        StreamThrough(stream, page);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
void StyleArguments(benchmark::internal::Benchmark* bench) {
    for (std::size_t form = 0; form < ScriptForms().size(); ++form) {
        for (std::size_t style = 0; style < ScriptForms()[form].styles.size(); ++style) {
            for (const int mode : {0, 1}) {
                bench->Args(
                    {static_cast<std::int64_t>(form), static_cast<std::int64_t>(style), mode});
            }
        }
    }
}
BENCHMARK(BM_Style)->Apply(StyleArguments)->Unit(benchmark::kMillisecond);

// The page without the bytes a table-mode script leaves as they stand, which its reverse would
// refuse.
const std::string& TablePage() {
    static const std::string page = [] {
        std::string text = Page();
        std::ranges::replace(text, '\\', '/');
        std::ranges::replace(text, '$', 'S');
        return text;
    }();
    return page;
}

enum ReverseKind { kExact, kTable, kKeepCode, kExactGb18030 };

// The reverse of a page's script, read whole and written in pieces that are then emptied, as
// tarnwick-convert --reverse does: the exact script, the table-mode one, the exact one kept as a
// template, and the exact one of the page in GB18030. Bytes counted are the script's.
void BM_Reverse(benchmark::State& state) {
    const ScriptForm& form = ScriptForms()[static_cast<std::size_t>(state.range(0) - 1)];
    const auto kind = static_cast<ReverseKind>(state.range(1));
    if (kind == kKeepCode && !CanKeepCode(form)) {
        state.SkipWithError("no template form");
        return;
    }
    const LineEncoding encoding =
        kind == kExactGb18030 ? LineEncoding::Gb18030 : LineEncoding::Utf8;
    std::string script =
        ConvertText(form,
                    kind == kTable          ? TablePage()
                    : kind == kExactGb18030 ? Gb18030Page()
                                            : Page(),
                    "\r\n", kind == kTable ? Escaping::Table : Escaping::Exact, encoding);
    // A table-mode Jsp script names no charset, so the server's configuration would pick the
    // bytes of its text above ASCII, which the reverse refuses: a directive at the top names
    // it, as a user's would (and as reverse_compare.sh's does).
    if (kind == kTable && ServerDecidesUnnamedEncoding(form) && form.plainName == "jsp") {
        script.insert(0, "<%@ page contentType=\"text/html; charset=UTF-8\" %>");
    }
    const ReverseMode mode = kind == kKeepCode ? ReverseMode::KeepCode : ReverseMode::Page;
    for (auto _ : state) {
        const ScriptForm* given = &form;
        const auto refused = ReverseScript(
            script, given, encoding, nullptr,
            [](std::string& text, std::size_t) {
                benchmark::DoNotOptimize(text.data());
                text.clear();
            },
            mode);
        if (refused) {
            state.SkipWithError("the script is refused");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}
// Form and kind as above; 3 is Php and 4 Jsp, the ones the targets are set for.
BENCHMARK(BM_Reverse)
    ->ArgsProduct({benchmark::CreateDenseRange(1, kFormCount, 1),
                   {kExact, kTable, kKeepCode, kExactGb18030}})
    ->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration by name, for the ratios printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // "slow / fast: R (target <= T)", for the pairs that both ran; a target of 0 is none.
    void PrintRatio(const std::string& what, const std::string& slow, const std::string& fast,
                    double target) const {
        const auto a = times_.find(slow);
        const auto b = times_.find(fast);
        if (a == times_.end() || b == times_.end() || b->second <= 0) {
            return;
        }
        if (target > 0) {
            std::printf("%-52s %5.2fx (target <= %.1f)\n", what.c_str(), a->second / b->second,
                        target);
        } else {
            std::printf("%-52s %5.2fx (no target: the command's is bench/compare.sh's)\n",
                        what.c_str(), a->second / b->second);
        }
    }

  private:
    std::map<std::string, double> times_;
};

// Style and form numbers as BM_Style counts them.
std::string StyleRun(std::size_t form, std::size_t style, int mode) {
    return "BM_Style/" + std::to_string(form) + "/" + std::to_string(style) + "/" +
           std::to_string(mode);
}

void PrintRatios(const RatioReporter& reporter) {
    std::printf("\n");
    for (std::size_t form = 0; form < ScriptForms().size(); ++form) {
        const ScriptStyle& first = ScriptForms()[form].DefaultStyle();
        for (std::size_t style = 1; style < ScriptForms()[form].styles.size(); ++style) {
            const ScriptStyle& other = ScriptForms()[form].styles[style];
            if (other.table.marker.empty()) {
                continue;  // the heredoc styles are the ones with a target
            }
            for (const int mode : {0, 1}) {
                reporter.PrintRatio(std::string(ScriptForms()[form].plainName) + " " +
                                        std::string(other.name) + " / " + std::string(first.name) +
                                        (mode != 0 ? " (exact)" : ""),
                                    StyleRun(form, style, mode), StyleRun(form, 0, mode), 1.3);
            }
        }
    }
    for (int kind = 1; kind <= kFormCount; ++kind) {
        const std::string form(ScriptForms()[static_cast<std::size_t>(kind - 1)].plainName);
        const std::string k = std::to_string(kind);
        // The forward exact conversion of the page: the same for its table-mode script, whose
        // page differs only in two bytes.
        reporter.PrintRatio(form + " reverse of the exact script / forward exact",
                            "BM_Reverse/" + k + "/" + std::to_string(kExact),
                            "BM_Streamed/" + k + "/1", 1.3);
        reporter.PrintRatio(form + " reverse of the table script / forward exact",
                            "BM_Reverse/" + k + "/" + std::to_string(kTable),
                            "BM_Streamed/" + k + "/1", 1.3);
        reporter.PrintRatio(form + " reverse --keep-code / reverse",
                            "BM_Reverse/" + k + "/" + std::to_string(kKeepCode),
                            "BM_Reverse/" + k + "/" + std::to_string(kExact), 2.0);
    }
    // The engine alone: the target is the command's, whose reading and writing come on top.
    for (int kind = 1; kind <= kFormCount; ++kind) {
        const std::string form(ScriptForms()[static_cast<std::size_t>(kind - 1)].plainName);
        const std::string k = std::to_string(kind);
        reporter.PrintRatio(form + " exact / table", "BM_Streamed/" + k + "/1",
                            "BM_Streamed/" + k + "/0", 0);
        reporter.PrintRatio(form + " exact / table (GB18030)", "BM_Streamed/" + k + "/2",
                            "BM_Streamed/" + k + "/3", 0);
    }
    for (int kind = 1; kind <= kFormCount; ++kind) {
        const std::string form(ScriptForms()[static_cast<std::size_t>(kind - 1)].plainName);
        for (const int gb18030 : {0, 1}) {
            const std::string k = std::to_string(kind);
            reporter.PrintRatio(
                form + " exact, one long line / lines" + (gb18030 != 0 ? " (GB18030)" : ""),
                "BM_LongLine/" + k + "/" + std::to_string(gb18030),
                "BM_Streamed/" + k + "/" + (gb18030 != 0 ? "2" : "1"), 1.2);
        }
    }
}

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    tarnwick::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    tarnwick::PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
