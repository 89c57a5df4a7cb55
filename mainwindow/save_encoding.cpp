/*
 * Prepares a script for saving in a chosen charset: one function rewrites the encoding its opening
 * line declares, one turns the text into bytes or reports the first character that does not fit,
 * and one words the question that report leads to.
 */
#include "mainwindow/save_encoding.h"

#include <QList>
#include <QRegularExpression>
#include <QStringEncoder>

#include "conversion/script_forms.h"
#include "fileio/file_messages.h"

namespace tarnwick {

std::expected<QByteArray, Unencodable> EncodeScript(QStringView text, Charset charset) {
    const std::optional<std::endian> order = Utf16ByteOrder(charset);
    if (!order) {
        return EncodeText(text, {charset, false});
    }
    // The encoder is made from the text it is to encode, as only that text shows whether a mark
    // must be added; adding one regardless would write it twice.
    return EncodeWith(text, [&](QStringView part) {
        QStringConverter::Flags flags = QStringConverter::Flag::Stateless;
        // A text that starts with the mark (from a page that had one) brings its own.
        if (!part.startsWith(QChar::ByteOrderMark)) {
            flags |= QStringConverter::Flag::WriteBom;
        }
        return QStringEncoder(
            order == std::endian::little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
            flags);
    });
}

QString DeclaringCharset(const QString& script, Charset charset) {
    // The line ends at the first CR or LF, or with the script if there is none. Its break stays in
    // the part put back below, so a CR LF survives.
    const qsizetype end = script.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    const QStringView first = QStringView(script).first(end < 0 ? script.size() : end);
    const auto name = charset == Charset::Gb18030       ? &Charsets::gb18030
                      : charset == Charset::Windows1252 ? &Charsets::windows1252
                      : Utf16ByteOrder(charset)         ? &Charsets::utf16
                                                        : &Charsets::utf8;
    const std::optional<std::string> declared = Redeclared(first.toString().toStdString(), name);
    if (!declared) {
        return script;
    }
    return QString::fromStdString(*declared) + script.sliced(first.size());
}

QString UnencodableQuestion(QStringView text, const Unencodable& where, Charset charset) {
    const QStringView character = text.sliced(where.start, where.length);
    const qsizetype line = text.first(where.start).count(u'\n') + 1;
    return SaveInUtf8Question(line, character.toString(), character.toUcs4().value(0),
                              CharsetName(charset));
}

}  // namespace tarnwick
