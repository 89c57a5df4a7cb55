#include "cli/convert_command.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cli/input_file.h"
#include "cli/output_sink.h"
#include "cli/report.h"
#include "conversion/line_splitter.h"
#include "conversion/script_conversion.h"
#include "fileio/file_messages.h"

namespace tarnwick {
int RunConversion(const Options& options) {
    InputFile input;
    if (!input.Open(options.input)) {
        return Report(input.Error());
    }
    OutputSink output;
    if (!output.Open(options.output)) {
        return Report(output.Error());
    }

    const ScriptWriter writer(options.kind, "\r\n");
    std::string script;
    script.reserve(2 * kFlushBytes);
    bool writeFailed = false;
    // Lines met after a failed write are dropped: the failure ends the run anyway.
    auto flushIfFull = [&] {
        if (script.size() >= kFlushBytes && !writeFailed) {
            writeFailed = !output.Write(script);
            script.clear();
        }
    };
    // A line that lies whole in one read goes out as one statement; one that spans reads is
    // written in parts as they come, so no line is ever held whole.
    std::string_view whole;
    bool haveWhole = false;
    bool statementOpen = false;
    auto onPart = [&](std::string_view part) {
        if (statementOpen) {
            writer.StatementPart(part, script);
        } else {
            whole = part;
            haveWhole = true;
        }
        flushIfFull();
    };
    auto onLineEnd = [&] {
        if (statementOpen) {
            writer.StatementEnd(script);
        } else {
            writer.Statement(haveWhole ? whole : std::string_view(), script);
        }
        statementOpen = haveWhole = false;
        flushIfFull();
    };

    LineSplitter splitter;
    const std::unique_ptr<char[]> chunk(new char[kReadBytes]);
    writer.Begin(script);
    for (;;) {
        const std::ptrdiff_t got = input.Read({chunk.get(), kReadBytes});
        if (got < 0) {
            return Report(input.Error());
        }
        if (got == 0) {
            break;
        }
        const std::string_view piece(chunk.get(), static_cast<std::size_t>(got));
        if (std::memchr(piece.data(), 0, piece.size()) != nullptr) {
            return Report(NotTextFileMessage(input.Name()));
        }
        splitter.FeedParts(piece, onPart, onLineEnd);
        if (haveWhole) {  // the read ends inside this line
            writer.StatementStart(script);
            writer.StatementPart(whole, script);
            statementOpen = true;
            haveWhole = false;
        }
        if (writeFailed) {
            return Report(output.Error());
        }
    }
    splitter.FinishParts(onLineEnd);
    writer.End(script);
    if (!writeFailed) {
        writeFailed = !output.Write(script);
    }
    if (writeFailed || !output.Finish()) {
        return Report(output.Error());
    }
    return 0;
}

}  // namespace tarnwick
