#include <benchmark/benchmark.h>

#include <string>

#include "bench/html_page.h"
#include "conversion/line_splitter.h"
#include "conversion/script_conversion.h"

namespace tarnwick {
namespace {

const std::string& Page() {
    static const std::string page = HtmlLikePage(10 << 20);
    return page;
}

// The whole page into one buffer, as the window's Convert does.
void BM_ConvertText(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string& page = Page();
    for (auto _ : state) {
        std::string out = ConvertText(kind, page, "\r\n");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ConvertText)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Chunk by chunk into a buffer emptied at about 1 MiB, as tarnwick-convert does.
void BM_Streamed(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string& page = Page();
    constexpr std::size_t kChunk = 1 << 20;
    for (auto _ : state) {
        const ScriptWriter writer(kind, "\r\n");
        LineSplitter splitter;
        std::string out;
        out.reserve(2 * kChunk);
        auto onLine = [&](std::string_view line) {
            writer.Statement(line, out);
            if (out.size() >= kChunk) {
                benchmark::DoNotOptimize(out.data());
                out.clear();
            }
        };
        writer.Begin(out);
        for (std::size_t at = 0; at < page.size(); at += kChunk) {
            splitter.Feed(std::string_view(page).substr(at, kChunk), onLine);
        }
        splitter.Finish(onLine);
        writer.End(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_Streamed)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnwick
