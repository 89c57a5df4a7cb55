#include "cli/convert_command.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cli/input_file.h"
#include "cli/output_sink.h"
#include "conversion/line_splitter.h"
#include "conversion/script_conversion.h"
#include "fileio/file_messages.h"

namespace tarnwick {
namespace {

// Large pieces keep the number of system calls small; both buffers stay a few MiB at most.
constexpr std::size_t kReadBytes = 1 << 20;
constexpr std::size_t kFlushBytes = 1 << 20;

int Report(const QString& message) {
    std::fprintf(stderr, "%s\n", WithFullStop(message).toLocal8Bit().constData());
    return 1;
}

}  // namespace

int RunConversion(const Options& options) {
    InputFile input;
    if (!input.Open(options.input)) {
        return Report(input.Error());
    }
    OutputSink output;
    if (!output.Open(options.output)) {
        return Report(output.Error());
    }

    const ScriptWriter writer(options.kind, "\r\n",
                              options.exact ? Escaping::Exact : Escaping::Table);
    std::string script;
    script.reserve(2 * kFlushBytes);
    bool writeFailed = false;
    auto flush = [&] {
        writeFailed = writeFailed || !output.Write(script);
        script.clear();
    };
    // Lines met after a failed write are dropped: the failure ends the run anyway.
    auto onLine = [&](std::string_view line) {
        if (writeFailed) {
            return;
        }
        writer.Statement(line, script);
        if (script.size() >= kFlushBytes) {
            flush();
        }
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
        splitter.Feed(piece, onLine);
        if (writeFailed) {
            return Report(output.Error());
        }
    }
    splitter.Finish(onLine);
    writer.End(script);
    flush();
    if (writeFailed || !output.Finish()) {
        return Report(output.Error());
    }
    return 0;
}

}  // namespace tarnwick
