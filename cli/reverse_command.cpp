#include "cli/reverse_command.h"

#include <optional>
#include <string>
#include <string_view>

#include "cli/mapped_script.h"
#include "cli/output_sink.h"
#include "conversion/script_recognition.h"
#include "conversion/script_reverse.h"
#include "fileio/character_writer.h"
#include "fileio/file_messages.h"
#include "fileio/text_encoding.h"

namespace tarnwick {
namespace {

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
    const Charset found = ScriptCharset(script.Encoding());
    const Charset charset = options.scriptCharset.value_or(found);
    // The bytes were found to be in `found`, which names the first of the encodings they are
    // valid in: UTF-8, then GB18030, then Windows-1252, which takes any. A UTF-16 script is
    // already UTF-8 here.
    const auto rank = [](Charset c) {
        return c == Charset::Utf8 ? 0 : c == Charset::Gb18030 ? 1 : 2;
    };
    if (options.scriptCharset && (script.Encoding().charset == Charset::Utf16Le ||
                                  script.Encoding().charset == Charset::Utf16Be)) {
        if (charset != Charset::Utf8) {
            return Failure(ScriptNotInGivenEncodingMessage(script.Name(), CharsetName(charset)));
        }
    } else if (options.scriptCharset && rank(charset) < rank(found)) {
        return Failure(ScriptNotInGivenEncodingMessage(script.Name(), CharsetName(charset)));
    }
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
            return std::unexpected(UsageFailure(
                QString::fromStdString("--keep-code: " + NoTemplateMessage(*form)), false));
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
