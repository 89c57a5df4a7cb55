#include "mainwindow/reversed_page.h"

#include <QStringDecoder>

#include <string_view>

#include "conversion/script_recognition.h"
#include "conversion/script_reverse.h"
#include "fileio/character_writer.h"
#include "fileio/file_messages.h"

namespace tarnwick {

bool CanKeepAsTemplate(const QString& script) {
    // The start is enough to tell the form, and the menu opens at once for a long script.
    const QByteArray start = script.left(std::int64_t{1} << 16).toUtf8();
    const ScriptForm* form =
        RecogniseForm(std::string_view(start.constData(), static_cast<std::size_t>(start.size())));
    return form != nullptr && CanKeepCode(*form);
}

FileResult<ReversedScript> ReversedPage(const QString& script, const TextEncoding& page,
                                        ReverseMode mode) {
    TextEncoding read = page;
    std::expected<QByteArray, Unencodable> bytes = EncodeText(script, read);
    if (!bytes && ScriptCharset(read) != Charset::Utf8) {
        read = {};
        bytes = EncodeText(script, read);
    }
    const Charset charset = ScriptCharset(read);
    if (!bytes) {
        return std::unexpected(FileError{.message = ScriptNotInCharsetMessage(CharsetName(charset)),
                                         .start = bytes.error().start,
                                         .length = bytes.error().length});
    }
    const std::string_view bytesView(bytes->constData(), static_cast<std::size_t>(bytes->size()));
    const ScriptForm* form = nullptr;
    if (mode == ReverseMode::KeepCode) {
        form = RecogniseForm(bytesView);
        if (form != nullptr && !CanKeepCode(*form)) {
            return Failure(NoTemplateFormMessage(*form));
        }
    }
    const ReversedText reversed =
        ReverseText(bytesView, form, LineEncodingOf(charset),
                    charset == Charset::Gb18030 ? AppendGb18030Character : nullptr, mode);
    if (reversed.error) {
        const ReverseError& error = *reversed.error;
        const auto decoded = [&](std::string_view text) {
            return DecodeText(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                              {charset, false});
        };
        const QString excerpt = decoded(error.excerpt);
        return std::unexpected(FileError{.message = ReverseRefusalMessage(error, excerpt),
                                         .start = decoded(bytesView.substr(0, error.offset)).size(),
                                         .length = excerpt.size()});
    }
    const QByteArrayView text(reversed.text.data(), static_cast<qsizetype>(reversed.text.size()));
    // Escapes may write bytes that are no text in UTF-8 or GB18030; Windows-1252 maps them all.
    if (charset != Charset::Windows1252) {
        QStringDecoder check(charset == Charset::Gb18030 ? "GB18030" : "UTF-8",
                             QStringConverter::Flag::Stateless);
        const QString decoded = check.decode(text);
        if (check.hasError()) {
            return Failure(PageNotInCharsetMessage(CharsetName(charset)));
        }
    }
    return ReversedScript{DecodeText(text, {charset, false}), charset};
}

}  // namespace tarnwick
