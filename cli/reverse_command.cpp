#include "cli/reverse_command.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/mapped_script.h"
#include "cli/output_sink.h"
#include "conversion/script_recognition.h"
#include "conversion/script_reverse.h"
#include "fileio/character_writer.h"
#include "fileio/file_messages.h"
#include "fileio/path_text.h"
#include "fileio/spool.h"
#include "fileio/text_encoding.h"

namespace tarnwick {
namespace {

QString Refusal(const ReverseError& error, Charset charset) {
    const QString excerpt = DecodeText(
        QByteArrayView(error.excerpt.data(), std::ssize(error.excerpt)), {charset, false});
    return ReverseRefusalMessage(error, excerpt);
}

// The page kept while the script was read, to the output in pieces.
FileResult<> SendKept(const Spool& kept, OutputSink& output, const QString& name) {
    const std::unique_ptr<char[]> buffer(new char[Spool::kMemoryBytes]);
    for (off_t at = 0; at < kept.Size();) {
        const SystemResult<std::size_t> got = kept.ReadAt(at, {buffer.get(), Spool::kMemoryBytes});
        if (!got || *got == 0) {
            // Unnamed and ours alone: only the system can fail to give it back.
            return Failure(
                CannotKeepInputMessage(name, PathText(TemporaryFolder()), got ? EIO : got.error()));
        }
        if (FileResult<> written = output.Write({buffer.get(), *got}); !written) {
            return written;
        }
        at += static_cast<off_t>(*got);
    }
    return {};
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

    // Nothing is written for a script that cannot be reversed: to standard output the page is
    // kept in a spool until the script's end, then sent; a file is replaced only when all is
    // written anyway. Where the spool cannot be kept the script is read a second time instead.
    const ScriptForm* form = options.formChosen ? options.form : nullptr;
    const ReverseMode mode = options.keepCode ? ReverseMode::KeepCode : ReverseMode::Page;
    if (options.keepCode && form == nullptr) {
        form = RecogniseForm(script.Bytes());
        if (form != nullptr && !CanKeepCode(*form)) {
            return std::unexpected(UsageFailure(
                QString::fromStdString("--keep-code: " + NoTemplateMessage(*form)), false));
        }
    }
    std::optional<Spool> kept;
    if (!options.output) {
        kept.emplace();
        const std::optional<ReverseError> refused = ReverseScript(
            script.Bytes(), form, encoding, writer,
            [&](std::string& text, std::size_t read) {
                if (kept && !text.empty() && !kept->Append(text)) {
                    kept.reset();
                }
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
    if (kept) {
        written = SendKept(*kept, output, script.Name());
    } else {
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
    }
    if (written) {
        written = output.Finish();
    }
    return written;
}

}  // namespace tarnwick
