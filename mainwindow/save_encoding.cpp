/*
 * Turns the script into bytes of the chosen charset or reports the first stretch that does not
 * fit, and words the question for that case. The position in Unencodable counts within the encoded
 * text, so UnencodableQuestion needs that same text, unchanged.
 */
#include "mainwindow/save_encoding.h"

#include <QList>
#include <QStringEncoder>

#include "fileio/file_messages.h"

namespace tarnwick {

std::expected<QByteArray, Unencodable> EncodeScript(QStringView text, Charset charset) {
    const std::optional<std::endian> order = Utf16ByteOrder(charset);
    if (!order) {
        return EncodeText(text, {charset, false});
    }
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

QString UnencodableQuestion(QStringView text, const Unencodable& where, Charset charset) {
    const QStringView character = text.sliced(where.start, where.length);
    // Lines count from 1: in "a\nb€" the euro sign starts at 3, one line feed precedes it, and the
    // line is 2.
    const qsizetype line = text.first(where.start).count(u'\n') + 1;
    return SaveInUtf8Question(line, character.toString(), character.toUcs4().value(0),
                              CharsetName(charset));
}

}  // namespace tarnwick
