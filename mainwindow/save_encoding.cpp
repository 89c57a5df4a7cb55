#include "mainwindow/save_encoding.h"

#include <QList>
#include <QStringEncoder>

#include "fileio/file_messages.h"

namespace tarnwick {

std::optional<QByteArray> EncodeScript(QStringView text, Charset charset) {
    if (const std::optional<std::endian> order = Utf16ByteOrder(charset)) {
        QStringConverter::Flags flags = QStringConverter::Flag::Stateless;
        // A text that starts with the mark (from a page that had one) brings its own.
        if (!text.startsWith(QChar::ByteOrderMark)) {
            flags |= QStringConverter::Flag::WriteBom;
        }
        QStringEncoder encoder(
            order == std::endian::little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
            flags);
        QByteArray bytes = encoder.encode(text);
        if (encoder.hasError()) {
            return std::nullopt;
        }
        return bytes;
    }
    return EncodeText(text, {charset, false});
}

QString UnencodableQuestion(QStringView text, Charset charset) {
    if (EncodeScript(text, charset)) {
        return {};
    }
    // Every longer start fails where a shorter one does, so the shortest failing one ends with
    // the character; a cut is never put between the halves of a surrogate pair.
    qsizetype good = 0;
    qsizetype bad = text.size();
    while (bad - good > 1) {
        qsizetype middle = good + (bad - good) / 2;
        if (text[middle].isLowSurrogate() && text[middle - 1].isHighSurrogate()) {
            ++middle;
            if (middle == bad) {
                middle -= 2;
                if (middle <= good) {
                    break;
                }
            }
        }
        (EncodeScript(text.first(middle), charset) ? good : bad) = middle;
    }
    qsizetype start = bad - 1;
    if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate()) {
        --start;
    }
    const QStringView character = text.sliced(start, bad - start);
    const qsizetype line = text.first(start).count(u'\n') + 1;
    return SaveInUtf8Question(line, character.toString(), character.toUcs4().value(0),
                              CharsetName(charset));
}

}  // namespace tarnwick
