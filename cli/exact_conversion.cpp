#include "cli/exact_conversion.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/input_file.h"
#include "cli/output_sink.h"
#include "cli/report.h"
#include "conversion/line_splitter.h"
#include "conversion/script_conversion.h"
#include "fileio/encoding_detector.h"
#include "fileio/file_messages.h"
#include "fileio/text_encoding.h"
#include "fileio/utf16_transcoder.h"

namespace tarnwick {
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
    EncodingDetector detector;
    detector.Feed(bytes);
    const FileResult<TextEncoding> found = detector.Finish(input.Name());
    if (!found) {
        return Report(found.error().message);
    }
    std::string_view text = bytes;
    std::string utf8;
    if (const std::optional<std::endian> order = Utf16ByteOrder(found->charset)) {
        Utf16Transcoder transcoder(*order);
        transcoder.Feed(text.substr(2), &utf8);
        text = utf8;
    }
    std::string script;
    const LineEncoding encoding = LineEncodingOf(ScriptCharset(*found));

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
