#include "cli/exact_conversion.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/input_file.h"
#include "cli/output_sink.h"
#include "cli/report.h"
#include "conversion/line_splitter.h"
#include "conversion/script_conversion.h"
#include "fileio/file_messages.h"
#include "fileio/text_encoding.h"

namespace tarnwick {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

int RunExactConversion(const Options& options) {
    InputFile input;
    if (!input.Open(options.input)) {
        return Report(input.Error());
    }
    std::string bytes;
    std::string chunk(kReadBytes, '\0');
    for (;;) {
        const std::ptrdiff_t got = input.Read(chunk);
        if (got < 0) {
            return Report(input.Error());
        }
        if (got == 0) {
            break;
        }
        bytes.append(chunk, 0, static_cast<std::size_t>(got));
    }
    if (bytes.find('\0') != std::string::npos) {
        return Report(NotTextFileMessage(input.Name()));
    }
    const auto decoded = DecodeText(QByteArrayView(bytes.data(), std::ssize(bytes)));
    if (!decoded) {
        return Report(UnknownEncodingMessage(input.Name()));
    }

    // The converted text keeps the input's bytes: the engine escapes them as the encoding
    // requires, and everything it adds is ASCII, the same in either encoding.
    std::string_view text = bytes;
    std::string script;
    if (decoded->encoding.byteOrderMark) {
        text.remove_prefix(kUtf8ByteOrderMark.size());
        script = kUtf8ByteOrderMark;
    }
    const LineEncoding encoding =
        decoded->encoding.charset == Charset::Gb18030 ? LineEncoding::Gb18030 : LineEncoding::Utf8;

    OutputSink output;
    if (!output.Open(options.output)) {
        return Report(output.Error());
    }
    const ScriptWriter writer(*options.form, "\r\n", Escaping::Exact, encoding);
    bool writeFailed = false;
    auto flush = [&] {
        writeFailed = writeFailed || !output.Write(script);
        script.clear();
    };
    writer.Begin(script);
    ForEachLine(text, [&](std::string_view line) {
        if (writeFailed) {
            return;
        }
        writer.Statement(line, script);
        if (script.size() >= kFlushBytes) {
            flush();
        }
    });
    writer.End(script);
    flush();
    if (writeFailed || !output.Finish()) {
        return Report(output.Error());
    }
    return 0;
}

}  // namespace tarnwick
