#include "mainwindow/tool_tip.h"

#include <QFontMetrics>
#include <QStringList>
#include <QToolTip>

namespace tarnwick {
namespace {

// Chinese punctuation that closes a phrase stays with the character before it.
bool ClosesPhrase(QChar c) {
    return QStringView(u"、，。；：！？）」』》").contains(c);
}

// The pieces a line may break between: a Chinese character with the punctuation after it, or a
// run of other characters up to a blank, so that markup such as </script> stays whole.
QStringList Pieces(const QString& text) {
    QStringList pieces;
    QString piece;
    const auto flush = [&] {
        if (!piece.isEmpty()) {
            pieces << piece;
            piece.clear();
        }
    };
    for (const QChar c : text) {
        const bool wide = c.unicode() >= 0x2E80;
        if (c.isSpace()) {
            flush();
            pieces << QString(c);
        } else if (wide && ClosesPhrase(c)) {
            piece += c;
            flush();
        } else if (wide) {
            flush();
            piece += c;
        } else {
            // A run of markup or Latin after a Chinese character starts a piece of its own.
            if (!piece.isEmpty() && piece.back().unicode() >= 0x2E80) {
                flush();
            }
            piece += c;
        }
    }
    flush();
    return pieces;
}

}  // namespace

QString WrappedToolTip(const QString& text, int width) {
    const QFontMetrics metrics(QToolTip::font());
    QStringList lines;
    QString line;
    for (const QString& piece : Pieces(text)) {
        if (piece.front().isSpace() && line.isEmpty()) {
            continue;
        }
        if (!line.isEmpty() && metrics.horizontalAdvance(line + piece) > width) {
            lines << line.trimmed();
            line = piece.front().isSpace() ? QString() : piece;
        } else {
            line += piece;
        }
    }
    if (!line.trimmed().isEmpty()) {
        lines << line.trimmed();
    }
    return lines.join(u'\n');
}

}  // namespace tarnwick
