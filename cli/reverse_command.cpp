#include "cli/reverse_command.h"

#include <optional>
#include <string>
#include <string_view>

#include "cli/mapped_script.h"
#include "cli/output_sink.h"
#include "conversion/codec.h"
#include "conversion/script_recognition.h"
#include "conversion/script_reverse.h"
#include "fileio/character_writer.h"
#include "fileio/encoding_detector.h"
#include "fileio/file_messages.h"
#include "fileio/text_encoding.h"
#include "fileio/utf16_transcoder.h"
#include "fileio/whole_io.h"

namespace tarnwick {
namespace {

constexpr std::size_t kDetectBytes = std::size_t{4} << 20;

FileResult<TextEncoding> FindEncoding(MappedScript& script) {
    EncodingDetector detector;
    const std::string_view bytes = script.Bytes();
    for (std::size_t at = 0; at < bytes.size(); at += kDetectBytes) {
        if (!detector.Feed(bytes.substr(at, kDetectBytes))) {
            break;
        }
        script.Release(at);
    }
    return detector.Finish(script.Name());
}

// A UTF-16 script is read as UTF-8, without its mark.
FileResult<> MadeUtf8(MappedScript& script, std::endian order) {
    const std::string_view utf16 = script.Bytes().substr(kUtf16LeMark.size());
    MappedScript& source = script;
    return source.Replace([&](int fd) -> FileResult<> {
        Utf16Transcoder transcoder(order);
        std::string utf8;
        for (std::size_t at = 0; at < utf16.size(); at += kDetectBytes) {
            utf8.clear();
            transcoder.Feed(utf16.substr(at, kDetectBytes), &utf8);
            if (const auto written = WriteWhole(fd, utf8); !written) {
                return Failure(CannotKeepInputMessage(source.Name(), QString(), written.error()));
            }
        }
        return {};
    });
}

QString Refusal(const ReverseError& error, Charset charset) {
    const QString excerpt = DecodeText(
        QByteArrayView(error.excerpt.data(), std::ssize(error.excerpt)), {charset, false});
    return ReverseRefusalMessage(error, excerpt);
}

}  // namespace

CommandResult RunReverse(const Options& options) {
    MappedScript script;
    if (const FileResult<> opened = script.Open(options.input); !opened) {
        return std::unexpected(opened.error());
    }
    const FileResult<TextEncoding> found = FindEncoding(script);
    if (!found) {
        return std::unexpected(found.error());
    }
    if (const std::optional<std::endian> order = Utf16ByteOrder(found->charset)) {
        if (const FileResult<> made = MadeUtf8(script, *order); !made) {
            return std::unexpected(made.error());
        }
    }
    const Charset charset = ScriptCharset(*found);
    const LineEncoding encoding = LineEncodingOf(charset);
    const CharacterWriter writer = charset == Charset::Gb18030 ? AppendGb18030Character : nullptr;
    const QString changed = ChangedWhileReadMessage(script.Name());

    // To standard output the script is read once first, so that nothing is written for a
    // script that cannot be reversed; a file is replaced only when all is written anyway.
    const ScriptForm* form = options.formChosen ? options.form : nullptr;
    const ReverseMode mode = options.keepCode ? ReverseMode::KeepCode : ReverseMode::Page;
    if (options.keepCode && form == nullptr) {
        form = RecogniseForm(script.Bytes());
        if (form != nullptr && !CanKeepCode(*form)) {
            CommandFailure usage(
                FileError{QString::fromStdString("--keep-code: " + NoTemplateMessage(*form))});
            usage.usage = true;
            return std::unexpected(usage);
        }
    }
    if (!options.output) {
        const std::optional<ReverseError> refused = ReverseScript(
            script.Bytes(), form, encoding, writer,
            [&](std::string& text, std::size_t read) {
                text.clear();
                script.Release(read);
            },
            mode);
        if (script.Changed()) {
            return Failure(changed);
        }
        if (refused) {
            return Failure(Refusal(*refused, charset));
        }
    }

    OutputSink output;
    if (const FileResult<> opened = output.Open(options.output, script.Identity(), script.Name());
        !opened) {
        return std::unexpected(opened.error());
    }
    FileResult<> written;
    const std::optional<ReverseError> refused = ReverseScript(
        script.Bytes(), form, encoding, writer,
        [&](std::string& text, std::size_t read) {
            if (written && !text.empty()) {
                written = output.Write(text);
            }
            text.clear();
            script.Release(read);
        },
        mode);
    if (script.Changed()) {
        return Failure(changed);
    }
    if (refused) {  // with -o
        return Failure(Refusal(*refused, charset));
    }
    if (written) {
        written = output.Finish();
    }
    return written;
}

}  // namespace tarnwick
