#include "cli/convert_command.h"

#include <optional>
#include <string>

#include "cli/output_sink.h"
#include "cli/page_reader.h"
#include "cli/report.h"
#include "cli/write_behind.h"
#include "conversion/conversion_stream.h"
#include "conversion/heredoc_plan.h"
#include "fileio/file_error.h"
#include "fileio/text_encoding.h"

namespace tarnwick {
namespace {

constexpr std::size_t kFeedBytes = 1 << 17;

// A heredoc must know every line of the page before it writes its first: a UTF-16 page's lines
// are known only as the UTF-8 that Next() gives, so it is read once more.
FileResult<HeredocPlan> PlanHeredoc(PageReader& page, std::string_view marker) {
    HeredocPlanner planner(marker);
    for (;;) {
        const FileResult<std::string_view> got = page.Next();
        if (!got) {
            return std::unexpected(got.error());
        }
        if (got->empty()) {
            break;
        }
        planner.Feed(*got);
    }
    if (FileResult<> rewound = page.Rewind(); !rewound) {
        return std::unexpected(rewound.error());
    }
    return planner.Plan();
}

}  // namespace

CommandResult RunConversion(const Options& options) {
    const Escaping mode = options.exact ? Escaping::Exact : Escaping::Table;
    const ScriptStyle& style = StyleOf(options);
    const Dialect& dialect = style.DialectFor(mode);
    const bool planned = !dialect.marker.empty();
    PageReader page;
    std::optional<HeredocPlanner> planner;
    if (planned) {
        planner.emplace(dialect.marker);
    }
    if (const FileResult<> opened =
            page.Open(options.input, options.exact || planned, planner ? &*planner : nullptr);
        !opened) {
        return std::unexpected(opened.error());
    }
    std::optional<HeredocPlan> plan;
    if (planned && Utf16ByteOrder(page.Encoding().charset)) {
        FileResult<HeredocPlan> made = PlanHeredoc(page, dialect.marker);
        if (!made) {
            return std::unexpected(made.error());
        }
        plan = std::move(*made);
    } else if (planned) {
        plan = planner->Plan();
    }
    OutputSink output;
    if (const FileResult<> opened =
            output.Open(options.output, page.Input().Identity(), page.Input().Name());
        !opened) {
        return std::unexpected(opened.error());
    }

    // The script is written in the page's own bytes, UTF-16 pages in UTF-8; everything the
    // engine adds is ASCII, the same in each.
    ConversionStream stream(style, "\r\n", mode, LineEncodingOf(ScriptCharset(page.Encoding())),
                            scan::ActiveLevel(), plan ? &*plan : nullptr);
    // Converting the next piece overlaps writing this one.
    WriteBehind script([&output](std::string_view bytes) { return output.Write(bytes); });
    for (;;) {
        const FileResult<std::string_view> got = page.Next();
        if (!got) {
            return std::unexpected(got.error());
        }
        const std::string_view piece = *got;
        if (piece.empty()) {
            break;
        }
        // Fed in slices, so that even a read of nothing but line breaks (each one a whole
        // statement) keeps the script buffer a few MiB.
        for (std::size_t at = 0; at < piece.size(); at += kFeedBytes) {
            stream.Feed(piece.substr(at, kFeedBytes), script.Buffer());
            if (script.Buffer().size() >= kFlushBytes) {
                if (const FileResult<> written = script.Flush(); !written) {
                    return std::unexpected(written.error());
                }
            }
        }
    }
    stream.Finish(script.Buffer());
    FileResult<> written = script.Finish();
    if (written) {
        written = output.Finish();
    }
    return written;
}

}  // namespace tarnwick
