#include "mainwindow/page_editor.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

namespace tarnwick {

void PageEditor::insertFromMimeData(const QMimeData* source) {
    const QTextCursor cursor = textCursor();
    const bool whole =
        document()->isEmpty() ||
        (cursor.selectionStart() == 0 && cursor.selectionEnd() == document()->characterCount() - 1);
    if (wholePaste && whole && !isReadOnly() && source->hasText() && !source->text().isEmpty()) {
        wholePaste(source->text());
        moveCursor(QTextCursor::End);
        ensureCursorVisible();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

}  // namespace tarnwick
