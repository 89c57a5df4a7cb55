#pragma once

#include <QString>

class QAbstractUndoItem;
class QPlainTextEdit;

namespace tarnwick {

// The editor's text exactly as held: its lines joined by '\n'. Unlike toPlainText(), this keeps
// no-break spaces and line separators (U+2028) as they are, so text round-trips.
QString EditorText(const QPlainTextEdit& editor);

// The first `count` characters of EditorText, without copying the rest.
QString EditorTextStart(const QPlainTextEdit& editor, qsizetype count);

// Replaces the editor's whole text as one step of its undo history, where setPlainText() would
// clear that history; the caret goes to the start. Past the history's budget the step is kept
// aside (see undo_budget.h). `alongside`, if given, is undone and redone with that step, and
// owned by the editor's document.
void ReplaceText(QPlainTextEdit& editor, const QString& text,
                 QAbstractUndoItem* alongside = nullptr);

}  // namespace tarnwick
