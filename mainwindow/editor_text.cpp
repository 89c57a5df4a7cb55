/*
 * Copies text out of an editor with LF between lines, and replaces the whole of it. The
 * replacement takes one of two paths, chosen by PassesUndoBudget from the new size; both then give
 * ShowCaret a cursor at the start.
 */
#include "mainwindow/editor_text.h"

#include <QAbstractUndoItem>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "mainwindow/page_editor.h"
#include "mainwindow/undo_budget.h"

namespace tarnwick {

QString EditorText(const QPlainTextEdit& editor) {
    QString text = editor.document()->toRawText();
    // A plain-text document holds its line breaks, and only those, as paragraph separators.
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

QString EditorTextStart(const QPlainTextEdit& editor, qsizetype count) {
    QTextCursor cursor(editor.document());
    // The count includes the final paragraph separator, so an empty document gives 0. A position
    // beyond this would be refused, leaving nothing selected.
    const qsizetype length = editor.document()->characterCount() - 1;
    cursor.setPosition(static_cast<int>(std::min(count, length)), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

void ReplaceText(QPlainTextEdit& editor, const QString& text, QAbstractUndoItem* alongside) {
    constexpr qsizetype kLargeText = qsizetype{1} << 20;
    // Taken before the change, as afterwards only the new size could be counted.
    const qsizetype replaced = editor.document()->characterCount() - 1;
    if (PassesUndoBudget(editor, text.size())) {
        ReplaceTextKeptAside(editor, text, alongside);
    } else {
        QTextCursor cursor(editor.document());
        // The edit block joins removal, insertion and `alongside` into one undo step.
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
        if (alongside != nullptr) {
            editor.document()->appendUndoItem(alongside);
        }
        cursor.endEditBlock();
    }
    ShowCaret(editor, QTextCursor(editor.document()));
    if (replaced >= kLargeText || text.size() >= kLargeText) {
        ReturnFreedMemorySoon();
    }
}

}  // namespace tarnwick
