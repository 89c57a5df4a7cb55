#include "mainwindow/editor_text.h"

#include <QPlainTextEdit>
#include <QTextDocument>

namespace tarnwick {

QString EditorText(const QPlainTextEdit& editor) {
    QString text = editor.document()->toRawText();
    // A plain-text document holds its line breaks, and only those, as paragraph separators.
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

}  // namespace tarnwick
