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

// Where a late byte changes the page's encoding, each start over falls at least one step
// (UTF-8, GB18030, Windows-1252); a heredoc's starts over once more, on the plan of the whole
// page, which it then knows. More than that means the page changed meanwhile.
constexpr int kMostRestarts = 3;

// One writing of the script from the page's first piece: the engine is set up for the encoding
// known once that piece is read, which a page checked as it is read guesses from it. A failure
// is the output's where outputFailed is set, the page's otherwise.
FileResult<> WriteScript(PageReader& page, OutputSink& output, const ScriptStyle& style,
                         Escaping mode, const HeredocPlan* plan, bool& outputFailed) {
    FileResult<std::string_view> got = page.Next();
    if (!got) {
        return std::unexpected(got.error());
    }
    // The script is written in the page's own bytes, UTF-16 pages in UTF-8; everything the
    // engine adds is ASCII, the same in each.
    ConversionStream stream(style, "\r\n", mode, LineEncodingOf(ScriptCharset(page.Encoding())),
                            scan::ActiveLevel(), plan);
    // Converting the next piece overlaps writing this one.
    WriteBehind script([&output](std::string_view bytes) { return output.Write(bytes); });
    while (!got->empty()) {
        const std::string_view piece = *got;
        // Fed in slices, so that even a read of nothing but line breaks (each one a whole
        // statement) keeps the script buffer a few MiB.
        for (std::size_t at = 0; at < piece.size(); at += kFeedBytes) {
            stream.Feed(piece.substr(at, kFeedBytes), script.Buffer());
            if (script.Buffer().size() >= kFlushBytes) {
                if (const FileResult<> written = script.Flush(); !written) {
                    outputFailed = true;
                    return written;
                }
            }
        }
        if (got = page.Next(); !got) {
            return std::unexpected(got.error());
        }
    }
    stream.Finish(script.Buffer());
    FileResult<> written = script.Finish();
    outputFailed = !written;
    return written;
}

// After a failed write, a page checked as it is read is read on to its end, so that a page
// that is no text is refused as such, as it is where the check comes first.
FileResult<> RefusalAfter(PageReader& page, FileError writeFailure) {
    for (;;) {
        const FileResult<std::string_view> got = page.Next();
        if (!got && !page.WantsRestart()) {
            return std::unexpected(got.error());
        }
        if (!got || got->empty()) {
            return std::unexpected(std::move(writeFailure));
        }
    }
}

// A page checked as it is read: written on its guess, and again from its start in the encoding
// it leans to, or on the heredoc plan of the whole page, where a later byte makes the guess
// wrong, the script so far taken back.
FileResult<> WriteCheckedScript(PageReader& page, OutputSink& output, const ScriptStyle& style,
                                Escaping mode) {
    for (int restarts = 0;; ++restarts) {
        bool outputFailed = false;
        FileResult<> written =
            WriteScript(page, output, style, mode, page.PlanInUse(), outputFailed);
        if (written) {
            return written;
        }
        if (outputFailed) {
            return RefusalAfter(page, written.error());
        }
        // Past the last start over, the page changed while it was read.
        if (!page.WantsRestart() || restarts == kMostRestarts) {
            return written;
        }
        if (FileResult<> taken = output.TakeBack(); !taken) {
            return taken;
        }
        if (FileResult<> again = page.Restart(); !again) {
            return again;
        }
    }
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
    // One reading is enough where a script begun on a wrong guess, of the encoding or of the
    // heredoc's plan, can be taken back.
    if (const FileResult<> opened =
            page.Open(options.input, options.exact || planned, planner ? &*planner : nullptr,
                      (options.exact || planned) && OutputSink::MayTakeBack(options.output));
        !opened) {
        return std::unexpected(opened.error());
    }
    page.PlanEndsMatter(!dialect.openingUnterminated.empty());
    OutputSink output;
    if (const FileResult<> opened =
            output.Open(options.output, page.Input().Identity(), page.Input().Name());
        !opened) {
        // A page that is no text says so first, as where it is checked before the output opens.
        if (page.ChecksAsRead()) {
            if (FileResult<> found = page.FindEncodingFirst(); !found) {
                return found;
            }
        }
        return std::unexpected(opened.error());
    }
    if (page.ChecksAsRead() && !output.CanTakeBack()) {
        if (FileResult<> found = page.FindEncodingFirst(); !found) {
            return found;
        }
    }
    if (!page.ChecksAsRead()) {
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
        bool outputFailed = false;
        FileResult<> written =
            WriteScript(page, output, style, mode, plan ? &*plan : nullptr, outputFailed);
        return written ? output.Finish() : written;
    }
    FileResult<> written = WriteCheckedScript(page, output, style, mode);
    if (!written) {
        output.Abandon();
    }
    return written ? output.Finish() : written;
}

}  // namespace tarnwick
