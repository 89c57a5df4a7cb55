#include "mainwindow/undo_budget.h"

#include <QObject>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "mainwindow/editor_text.h"

namespace tarnwick {
namespace {

// Every removal counts, an undo's and a redo's too: the count can only run ahead of what the
// history really holds, so the budget is never passed.
class RemovedCount : public QObject {
  public:
    explicit RemovedCount(QTextDocument& document) : QObject(&document) {
        setObjectName(QStringLiteral("UndoBudget"));
        connect(&document, &QTextDocument::contentsChange, this,
                [this](int, int removed, int) { removed_ += removed; });
    }
    qsizetype removed_ = 0;
};

RemovedCount& CountOf(QTextDocument& document) {
    auto* count =
        document.findChild<RemovedCount*>(QStringLiteral("UndoBudget"), Qt::FindDirectChildrenOnly);
    return count != nullptr ? *count : *new RemovedCount(document);
}

}  // namespace

void WatchUndoBudget(QTextDocument& document) {
    CountOf(document);
}

void KeepUndoWithinBudget(QPlainTextEdit& editor) {
    QTextDocument& document = *editor.document();
    RemovedCount& count = CountOf(document);
    const qsizetype present = document.characterCount() - 1;
    if (count.removed_ + present <= kUndoBudgetCharacters || !document.isUndoRedoEnabled()) {
        return;
    }
    // The document keeps removed text in its one buffer for as long as its history could want it,
    // even once that history is gone: only a document cleared afresh frees it.
    const QString text = EditorText(editor);
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor(&document).insertText(text);
    document.setUndoRedoEnabled(true);
    count.removed_ = 0;
    ReturnFreedMemorySoon();
}

void ReturnFreedMemorySoon() {
#ifdef __GLIBC__
    // The heap keeps freed blocks for reuse (see KeepLargeBlocksInHeap); after a whole text went,
    // they are given back.
    static bool pending = false;
    if (pending) {
        return;
    }
    pending = true;
    QTimer::singleShot(0, [] {
        pending = false;
        malloc_trim(0);
    });
#endif
}

}  // namespace tarnwick
