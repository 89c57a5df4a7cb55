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
    if (const FileResult<> opened = input.Open(options.input); !opened) {
        return Report(opened.error().message);
    }
    OutputSink output;
    if (const FileResult<> opened = output.Open(options.output); !opened) {
        return Report(opened.error().message);
    }

    ConversionStream stream(*options.form, "\r\n");
    std::string script;
    const std::unique_ptr<char[]> chunk(new char[kReadBytes]);
    for (;;) {
        const FileResult<std::size_t> got = input.Read({chunk.get(), kReadBytes});
        if (!got) {
            return Report(got.error().message);
        }
        if (*got == 0) {
            break;
        }
        const std::string_view piece(chunk.get(), *got);
        if (std::memchr(piece.data(), 0, piece.size()) != nullptr) {
            return Report(NotTextFileMessage(input.Name()));
        }
        // Fed in slices, so that even a read of nothing but line breaks (each one a whole
        // statement) keeps the script buffer a few MiB.
        for (std::size_t at = 0; at < piece.size(); at += kFeedBytes) {
            stream.Feed(piece.substr(at, kFeedBytes), script);
            if (script.size() >= kFlushBytes) {
                if (const FileResult<> written = output.Write(script); !written) {
                    return Report(written.error().message);
                }
                script.clear();
            }
        }
    }
    stream.Finish(script);
    FileResult<> written = output.Write(script);
    if (written) {
        written = output.Finish();
    }
    return written ? 0 : Report(written.error().message);
}

}  // namespace tarnwick
