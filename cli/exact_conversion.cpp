/*
 * Gathers the whole input in memory, finds its encoding, then turns it line by line into script
 * text that goes out in batches. A UTF-16 page is first transcoded to UTF-8, and the line loop
 * works on that copy. The output is opened only once reading and detection have succeeded, so a
 * failure in either returns before that. From then on the first write error is kept in one result,
 * which decides the exit status.
 */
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
    if (const FileResult<> opened = input.Open(options.input); !opened) {
        return Report(opened.error().message);
    }
    std::string bytes;
    std::string chunk(kReadBytes, '\0');
    for (;;) {
        const FileResult<std::size_t> got = input.Read(chunk);
        if (!got) {
            return Report(got.error().message);
        }
        if (*got == 0) {
            break;
        }
        bytes.append(chunk, 0, *got);
    }
    EncodingDetector detector;
    detector.Feed(bytes);
    const FileResult<TextEncoding> found = detector.Finish(input.Name());
    if (!found) {
        return Report(found.error().message);
    }
    std::string_view text = bytes;
    // Declared outside the branch because text may become a view of it and is read until the last
    // line.
    std::string utf8;
    if (const std::optional<std::endian> order = Utf16ByteOrder(found->charset)) {
        Utf16Transcoder transcoder(*order);
        transcoder.Feed(text.substr(2), &utf8);
        text = utf8;
    }
    std::string script;
    const LineEncoding encoding = LineEncodingOf(ScriptCharset(*found));

    OutputSink output;
    if (const FileResult<> opened = output.Open(options.output); !opened) {
        return Report(opened.error().message);
    }
    const ScriptWriter writer(*options.form, "\r\n", Escaping::Exact, encoding);
    FileResult<> written;
    auto flush = [&] {
        if (written) {
            written = output.Write(script);
        }
        script.clear();
    };
    writer.Begin(script);
    ForEachLine(text, [&](std::string_view line) {
        // The callback cannot stop the walk, so after a failed write the remaining lines are
        // passed over without building script text.
        if (!written) {
            return;
        }
        writer.Statement(line, script);
        if (script.size() >= kFlushBytes) {
            flush();
        }
    });
    writer.End(script);
    flush();
    // Finish is reached only when each write succeeded; otherwise the first error stays the one
    // reported.
    if (written) {
        written = output.Finish();
    }
    return written ? 0 : Report(written.error().message);
}

}  // namespace tarnwick
