/*
 * Works out the page a script writes without running it. The script's text is encoded to bytes,
 * its form is recognised in them, and the encoding it declares, if any, settles the charset and
 * the writer for escaped characters; ReverseText then gives the page's bytes, which are checked
 * and decoded. Whatever stops this comes back as a FileError, with a place in the script where one
 * is known.
 */
#include "mainwindow/reversed_page.h"

#include <QStringDecoder>

#include <string_view>

#include "conversion/script_encoding.h"
#include "conversion/script_recognition.h"
#include "conversion/script_reverse.h"
#include "conversion/text_check.h"
#include "fileio/character_writer.h"
#include "fileio/file_messages.h"

namespace tarnwick {

// Counts UTF-16 units, so at most 65536 of them are encoded and looked at. A script of no
// recognised form gives false.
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
    // A second try makes sense only where the first was not in UTF-8 already. From here on `read`,
    // not `page`, tells what the bytes are in.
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
    const ScriptForm* form = RecogniseForm(bytesView);
    // A null form is not refused here: it goes on to ReverseText together with the mode.
    if (mode == ReverseMode::KeepCode && form != nullptr && !CanKeepCode(*form)) {
        return Failure(NoTemplateFormMessage(*form));
    }
    const auto decoded = [&](std::string_view text) {
        return DecodeText(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                          {charset, false});
    };
    // The error's offset counts bytes, while the window counts UTF-16 units, so the bytes before
    // it are decoded and measured. With one Chinese character in front, a UTF-8 offset of 3
    // becomes start 1.
    const auto refusal = [&](const ReverseError& error) {
        const QString excerpt = decoded(error.excerpt);
        return std::unexpected(FileError{.message = ReverseRefusalMessage(error, excerpt),
                                         .start = decoded(bytesView.substr(0, error.offset)).size(),
                                         .length = excerpt.size()});
    };
    // What the script names itself is what its server reads its bytes in, and writes its page
    // in; the bytes are those the window holds, as Convert and Save take them.
    const EncodingDeclaration declaration =
        form != nullptr ? DeclaredEncodingOf(bytesView, *form, LineEncodingOf(charset))
                        : EncodingDeclaration{};
    if (declaration.refused) {
        return refusal(*declaration.refused);
    }
    Charset pageCharset = charset;
    CharacterWriter writer = charset == Charset::Gb18030 ? AppendGb18030Character : nullptr;
    if (declaration.declared) {
        pageCharset = CharsetOf(declaration.declared->encoding);
        // The bytes stay as they are and are only read anew in the declared charset, so they must
        // be whole, valid text there up to the last byte. Windows-1252 needs no check: an é held
        // as the UTF-8 bytes C3 A9 simply reads as the two characters Ã©.
        const TextCheck check = pageCharset == Charset::Utf8 ? CheckUtf8(bytesView)
                                : pageCharset == Charset::Gb18030
                                    ? CheckGb18030(bytesView)
                                    : TextCheck{true, bytesView.size()};
        if (!check.valid || check.cut != bytesView.size()) {
            return Failure(ScriptNotInDeclaredCharsetMessage(
                QString::fromStdString(declaration.declared->name), CharsetName(charset)));
        }
        writer = WriterFor(declaration.declared->escaped, declaration.declared->encoding,
                           pageCharset == Charset::Gb18030 ? AppendGb18030Character : nullptr);
    }
    // The line encoding is the page's, not that of `charset`, since a declaration may have changed
    // how the bytes split into characters: in GB18030 a second byte can be 5C, a backslash in
    // ASCII.
    const ReversedText reversed =
        ReverseText(bytesView, form, LineEncodingOf(pageCharset), writer, mode);
    if (reversed.error) {
        return refusal(*reversed.error);
    }
    const QByteArrayView text(reversed.text.data(), static_cast<qsizetype>(reversed.text.size()));
    // Escapes may write bytes that are no text in UTF-8 or GB18030; Windows-1252 maps them all.
    if (pageCharset != Charset::Windows1252) {
        QStringDecoder check(pageCharset == Charset::Gb18030 ? "GB18030" : "UTF-8",
                             QStringConverter::Flag::Stateless);
        // Decoded only for the error flag; the text returned comes from DecodeText below.
        const QString page = check.decode(text);
        if (check.hasError()) {
            return Failure(PageNotInCharsetMessage(CharsetName(pageCharset)));
        }
    }
    return ReversedScript{DecodeText(text, {pageCharset, false}), pageCharset};
}

}  // namespace tarnwick
