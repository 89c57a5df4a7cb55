#pragma once

#include <QString>
#include <QtGlobal>

class QAbstractUndoItem;
class QPlainTextEdit;
class QTextDocument;

namespace tarnwick {

// A document's undo history keeps every character ever removed from it, and each whole-text step
// (Import, Convert, Clear) leaves the text it replaced behind, tens of megabytes for a large page;
// the steps of the history themselves, one or two per line, are never given back either.
// Past the budget a whole-text step starts the history afresh and keeps the text it replaces
// aside (see StoredText), outside the document: Ctrl+Z always brings the last one back.
inline constexpr qsizetype kUndoBudgetCharacters = qsizetype{8} << 20;

// Counts what the document's edits remove from then on; the budget is checked against it.
void WatchUndoBudget(QTextDocument& document);

// Whether keeping a replacement of the editor's whole text by `replacement` characters in the
// document's own history passes the budget.
bool PassesUndoBudget(QPlainTextEdit& editor, qsizetype replacement);

// Replaces the editor's whole text as one undo step kept aside, the history before it dropped.
// `alongside`, if given, is undone and redone with the step, and owned by it.
void ReplaceTextKeptAside(QPlainTextEdit& editor, const QString& text,
                          QAbstractUndoItem* alongside);

// Hands memory freed in the heap back to the system, once the events in hand are done.
void ReturnFreedMemorySoon();

}  // namespace tarnwick
