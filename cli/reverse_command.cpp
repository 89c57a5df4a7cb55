#include "cli/reverse_command.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/mapped_script.h"
#include "cli/output_sink.h"
#include "cli/write_behind.h"
#include "conversion/directive_scan.h"
#include "conversion/script_encoding.h"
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
    // The excerpt holds bytes in the script's charset and must be decoded before it can stand in a
    // message.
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

// One reading of the script in the encoding it was found in, or in the one it leans to while
// that is checked in the same reading: none where the check finds another, to start over in.
std::optional<CommandResult> ReverseAsFound(const Options& options, MappedScript& script) {
    const Charset found = ScriptCharset(script.Encoding());
    // A verdict on the whole file comes before any on the script, as it would were the file
    // checked first.
    const QString changed = ChangedWhileReadMessage(script.Name());
    const auto checked = [&]() -> std::optional<CommandResult> {
        const FileResult<TextEncoding> whole = script.FinishCheck();
        // A file cut short reads as zeros past its new end, which are no text.
        if (script.Changed()) {
            return Failure(changed);
        }
        if (!whole) {
            return std::unexpected(whole.error());
        }
        if (ScriptCharset(*whole) != found) {
            return std::nullopt;
        }
        return CommandResult{};
    };
    const ScriptForm* byName = options.input == "-" ? nullptr : FormOfFileName(options.input);
    const ScriptForm* form = options.formChosen  ? options.form
                             : byName != nullptr ? byName
                                                 : RecogniseForm(script.Bytes());
    if (options.keepCode && form != nullptr && !CanKeepCode(*form)) {
        return std::unexpected(UsageFailure(
            QString::fromStdString("--keep-code: " + NoTemplateMessage(*form)), false));
    }
    // What the script names itself comes first: its server reads it so, whatever the bytes
    // could also be.
    // The directives are found in one reading, a piece at a time, its pages given back as it
    // goes; the reverse reads them from there.
    const directive::PageScan scan =
        form != nullptr ? directive::ScanPage(script.Bytes(), form->reading,
                                              [&](std::size_t offset) { script.Release(offset); })
                        : directive::PageScan{};
    const directive::PageScan* const scanned = form != nullptr ? &scan : nullptr;
    const EncodingDeclaration declaration =
        form != nullptr
            ? DeclaredEncodingOf(script.Bytes(), *form,
                                 LineEncodingOf(options.scriptCharset.value_or(found)), scan)
            : EncodingDeclaration{};
    if (declaration.refused) {
        return Failure(Refusal(*declaration.refused, options.scriptCharset.value_or(found)));
    }
    const bool savedInUtf16 = script.Encoding().charset == Charset::Utf16Le ||
                              script.Encoding().charset == Charset::Utf16Be;
    if (savedInUtf16 && form != nullptr &&
        (form->reading.utf16Source == Utf16Source::Bytes ||
         (form->reading.utf16Source == Utf16Source::AnsweredInItUnnamed &&
          !declaration.declared))) {
        return Failure(Utf16ScriptMessage(script.Name(), QString::fromUtf8(form->plainName),
                                          form->reading.utf16Source != Utf16Source::Bytes));
    }
    std::optional<Charset> named = options.scriptCharset;
    if (declaration.declared) {
        // A UTF-16 script is UTF-8 here, and read so where it says UTF-16.
        if (declaration.declared->utf16 != (script.Encoding().charset == Charset::Utf16Le ||
                                            script.Encoding().charset == Charset::Utf16Be)) {
            return Failure(ScriptNotInGivenEncodingMessage(
                script.Name(), QString::fromStdString(declaration.declared->name)));
        }
        const Charset declared = CharsetOf(declaration.declared->encoding);
        if (named && *named != declared) {
            return Failure(ScriptDeclaresOtherEncodingMessage(
                script.Name(), QString::fromStdString(declaration.declared->name),
                CharsetName(*named)));
        }
        named = declared;
    }
    const Charset charset = named.value_or(found);
    // The bytes were found to be in `found`, which names the first of the encodings they are
    // valid in: UTF-8, then GB18030, then Windows-1252, which takes any. A UTF-16 script is
    // already UTF-8 here.
    const auto rank = [](Charset c) {
        return c == Charset::Utf8 ? 0 : c == Charset::Gb18030 ? 1 : 2;
    };
    const bool utf16 = script.Encoding().charset == Charset::Utf16Le ||
                       script.Encoding().charset == Charset::Utf16Be;
    if (named && utf16) {
        if (charset != Charset::Utf8) {
            return Failure(ScriptNotInGivenEncodingMessage(script.Name(), CharsetName(charset)));
        }
    } else if (named && rank(charset) < rank(found)) {
        return Failure(ScriptNotInGivenEncodingMessage(script.Name(), CharsetName(charset)));
    }
    const LineEncoding encoding = LineEncodingOf(charset);
    const CharacterWriter own = charset == Charset::Gb18030 ? AppendGb18030Character : nullptr;
    const CharacterWriter writer =
        declaration.declared ? WriterFor(declaration.declared->escaped, encoding, own) : own;
    // Where nothing names the encoding, the other encodings the bytes could be in must read them
    // to the same page. Two readings differ only where escapes name characters above ASCII, or,
    // for GB18030 and Windows-1252 in a language that reads characters, where a byte after one
    // above 0x7F is split off otherwise; only the latter needs the pages compared as written.
    // A UTF-16 script's page is UTF-8 by rule, as the converter writes a UTF-16 page's script.
    const OtherReadings others = named || utf16 || form == nullptr
                                     ? OtherReadings{}
                                     : OtherReadingsOf(script.Bytes(), encoding, *form);
    const bool digestAll = others.splitsDiffer;
    const EscapeWatch escapes(encoding, writer);
    const CharacterWriter firstWriter = others.Any() ? escapes.Writer() : writer;
    PageDigest digest;
    const auto watch = [&](std::string_view text) {
        if (digestAll) {
            digest.Add(text);
        }
    };
    const ReverseMode mode = options.keepCode ? ReverseMode::KeepCode : ReverseMode::Page;
    const ScriptSource source =
        byName != nullptr && byName == form ? ScriptSource::NamedForItsForm : ScriptSource::Unnamed;
    const auto ambiguity = [&]() -> std::optional<QString> {
        if (!others.Any() || (!digestAll && !escapes.NamedAboveAscii())) {
            return std::nullopt;
        }
        if (!digestAll) {
            digest = *DigestOfReading(script.Bytes(), *form, encoding, writer, mode);
        }
        for (const auto& [other, wanted] :
             {std::pair{LineEncoding::Utf8, others.utf8},
              std::pair{LineEncoding::Gb18030, others.gb18030},
              std::pair{LineEncoding::Windows1252, others.windows1252}}) {
            if (!wanted) {
                continue;
            }
            const std::optional<PageDigest> read = DigestOfReading(
                script.Bytes(), *form, other,
                other == LineEncoding::Gb18030 ? AppendGb18030Character : nullptr, mode);
            if (read && !(*read == digest)) {
                return ScriptEncodingUnknownMessage(script.Name(), CharsetName(charset),
                                                    CharsetName(CharsetOf(other)));
            }
        }
        return std::nullopt;
    };

    // Nothing is written for a script that cannot be reversed. What can take back what was
    // written (a file given with -o, replaced only when all is written; standard output that
    // is a regular file written at its end, cut back) gets the page as it is read. Anything
    // else gets it from a spool once the script has been read to its end, or, where the spool
    // cannot be kept, from a second reading.
    OutputSink output;
    if (const FileResult<> opened = output.Open(options.output, script.Identity(), script.Name());
        !opened) {
        return std::unexpected(opened.error());
    }
    const bool direct = output.CanTakeBack();
    // Written on a thread of its own while the script is read on.
    std::optional<WriteBehind> behind;
    if (direct) {
        behind.emplace([&](std::string_view bytes) { return output.Write(bytes); });
    }
    const auto failed = [&](CommandResult result) {
        if (direct) {
            behind.reset();
            output.Abandon();
        }
        return result;
    };
    std::optional<Spool> kept;
    if (!direct) {
        kept.emplace();
    }
    FileResult<> written;
    const std::optional<ReverseError> refused = ReverseScript(
        script.Bytes(), form, encoding, firstWriter,
        [&](std::string& text, std::size_t read) {
            watch(text);
            if (direct) {
                if (std::string& buffer = behind->Buffer(); written && !text.empty()) {
                    buffer += text;
                    if (buffer.size() >= kReadBytes) {
                        written = behind->Flush();
                    }
                }
            } else if (kept && !text.empty() && !kept->Append(text)) {
                kept.reset();
            }
            text.clear();
            script.Release(read);
        },
        mode, scanned, source);
    const std::optional<CommandResult> whole = checked();
    if (!whole) {
        failed({});
        return std::nullopt;  // to be read again from the start
    }
    if (!*whole) {
        return failed(*whole);
    }
    if (script.Changed()) {
        return failed(Failure(changed));
    }
    if (refused) {
        return failed(Failure(Refusal(*refused, charset)));
    }
    if (const std::optional<QString> unknown = ambiguity()) {
        return failed(Failure(*unknown));
    }
    if (kept) {
        written = SendKept(*kept, output, script.Name());
    } else if (!direct) {
        const std::optional<ReverseError> again = ReverseScript(
            script.Bytes(), form, encoding, firstWriter,
            [&](std::string& text, std::size_t read) {
                if (written && !text.empty()) {
                    written = output.Write(text);
                }
                text.clear();
                script.Release(read);
            },
            mode, scanned, source);
        if (script.Changed()) {
            return Failure(changed);
        }
        if (again) {  // read as before, so only if the file changed unseen
            return Failure(Refusal(*again, charset));
        }
    }
    if (behind) {
        if (const FileResult<> all = behind->Finish(); written && !all) {
            written = all;
        }
    }
    if (written) {
        written = output.Finish();
    }
    return written ? written : failed(written);
}

}  // namespace

CommandResult RunReverse(const Options& options) {
    MappedScript script;
    if (const FileResult<> opened = script.Open(options.input); !opened) {
        return std::unexpected(opened.error());
    }
    // A later byte can only lower the guess (UTF-8, GB18030, Windows-1252), and the second
    // reading is in the encoding found.
    for (;;) {
        const Charset guessed = ScriptCharset(script.Encoding());
        std::optional<CommandResult> result = ReverseAsFound(options, script);
        // A refusal before the reading's end is no verdict on a file that is no text, or on
        // bytes read in an encoding they are not in.
        const FileResult<TextEncoding> found = script.FinishCheck();
        if (script.Changed()) {
            return Failure(ChangedWhileReadMessage(script.Name()));
        }
        if (!found) {
            return std::unexpected(found.error());
        }
        if (result && ScriptCharset(*found) == guessed) {
            return *std::move(result);
        }
    }
}

}  // namespace tarnwick
