#include "cli/convert_command.h"

#include <cstring>
#include <memory>
#include <string>

#include "cli/input_file.h"
#include "cli/output_sink.h"
#include "cli/report.h"
#include "conversion/conversion_stream.h"
#include "fileio/file_messages.h"

namespace tarnwick {
namespace {

constexpr std::size_t kFeedBytes = 1 << 17;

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

    ConversionStream stream(*options.form, "\r\n");
    std::string script;
    const std::unique_ptr<char[]> chunk(new char[kReadBytes]);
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
        // Fed in slices, so that even a read of nothing but line breaks (each one a whole
        // statement) keeps the script buffer a few MiB.
        for (std::size_t at = 0; at < piece.size(); at += kFeedBytes) {
            stream.Feed(piece.substr(at, kFeedBytes), script);
            if (script.size() >= kFlushBytes) {
                if (!output.Write(script)) {
                    return Report(output.Error());
                }
                script.clear();
            }
        }
    }
    stream.Finish(script);
    if (!output.Write(script) || !output.Finish()) {
        return Report(output.Error());
    }
    return 0;
}

}  // namespace tarnwick
