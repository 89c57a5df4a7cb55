#include "mainwindow/page_editor.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

namespace tarnwick {

QMimeData* PageEditor::createMimeDataFromSelection() const {
    QString text = textCursor().selectedText();
    // As QTextDocumentFragment::toPlainText() gives it.
    for (QChar& character : text) {
        switch (character.unicode()) {
            case 0xFDD0:
            case 0xFDD1:
            case QChar::ParagraphSeparator:
            case QChar::LineSeparator:
                character = u'\n';
                break;
            case QChar::Nbsp:
                character = u' ';
                break;
            default:
                break;
        }
    }
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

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

// Qt binds Ctrl+Y to redo only under KDE and GNOME; people used to Windows press it everywhere.
void PageEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier && !isReadOnly()) {
        redo();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace tarnwick
