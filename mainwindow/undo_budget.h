#pragma once

#include <QtGlobal>

class QPlainTextEdit;
class QTextDocument;

namespace tarnwick {

// A document's undo history keeps every character ever removed from it: each whole-text step
// (Import, Convert, Clear) leaves the text it replaced behind, tens of megabytes for a large page.
// Past the budget the history is dropped before the next whole-text step, which then still keeps
// the text it replaces: Ctrl+Z always brings the last one back.
inline constexpr qsizetype kUndoBudgetCharacters = qsizetype{8} << 20;

// Counts what the document's edits remove from then on; ReplaceText asks it.
void WatchUndoBudget(QTextDocument& document);

// Before a whole-text step: drops the editor's undo history, and the text only it held, when
// keeping the present text too would pass the budget.
void KeepUndoWithinBudget(QPlainTextEdit& editor);

// Hands memory freed in the heap back to the system, once the events in hand are done.
void ReturnFreedMemorySoon();

}  // namespace tarnwick
