#include "mainwindow/undo_budget.h"

#include <QAbstractUndoItem>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <memory>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "mainwindow/page_editor.h"
#include "mainwindow/stored_text.h"

namespace tarnwick {
namespace {

// Every removal counts, an undo's and a redo's too: the count can only run ahead of what the
// document really holds, so the budget is never passed.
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

// The document holds the text it shows only: its history is dropped, and with it the text only
// that held, which the document frees only when cleared afresh. Its own steps are made with the
// history off, so that none is kept.
void ShowAfresh(QTextDocument& document, const QString& text) {
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor(&document).insertText(text);
    document.setUndoRedoEnabled(true);
    CountOf(document).removed_ = 0;
}

// What a step kept aside holds between its undos and redos; shared with the step that stands
// for it again once the document is shown afresh (see StepKeptAside::Compact).
struct KeptAside {
    StoredText hidden;  // the replaced text while the step is done, the replacement while undone
    std::unique_ptr<QAbstractUndoItem> alongside;
    bool undone = false;
    bool replaying = false;  // an undo that only puts the history back as it was
    bool alone = true;       // no other step came into the history after it
};

// Undoing or redoing swaps the editor's text with the one kept aside, which the document does
// with its history off: neither text goes into it.
class StepKeptAside final : public QAbstractUndoItem {
  public:
    // The document's history, which must hold nothing, then holds the step.
    static void Append(QPlainTextEdit& editor, std::shared_ptr<KeptAside> kept) {
        QTextDocument& document = *editor.document();
        auto* step = new StepKeptAside(editor, kept);
        document.appendUndoItem(step);
        kept->alone = true;
        step->watch_ = QObject::connect(&document, &QTextDocument::undoCommandAdded, &document,
                                        [alone = &kept->alone] { *alone = false; });
    }
    ~StepKeptAside() override { QObject::disconnect(watch_); }
    StepKeptAside(const StepKeptAside&) = delete;
    StepKeptAside& operator=(const StepKeptAside&) = delete;

    void undo() override {
        if (kept_->replaying) {
            kept_->undone = true;
        } else if (!kept_->undone && Swap()) {
            if (kept_->alongside) {
                kept_->alongside->undo();
            }
        }
    }
    void redo() override {
        if (kept_->undone && Swap()) {
            if (kept_->alongside) {
                kept_->alongside->redo();
            }
        }
    }

  private:
    StepKeptAside(QPlainTextEdit& editor, std::shared_ptr<KeptAside> kept)
        : editor_(&editor), kept_(std::move(kept)) {}

    bool Swap() {
        QTextDocument& document = *editor_->document();
        std::optional<QString> hidden = kept_->hidden.Text();
        if (!hidden) {
            // The editor keeps what it shows; the step stays as it was.
            qWarning("The text kept for this undo step can no longer be read.");
            return false;
        }
        kept_->hidden = StoredText(document.toRawText());
        QTextCursor cursor(&document);
        cursor.select(QTextCursor::Document);
        cursor.insertText(*hidden);
        kept_->undone = !kept_->undone;
        CompactSoon(*editor_, kept_);
        return true;
    }

    // A swap leaves the text it took out in the document: once that passes the budget, and while
    // the step is all the history holds, the document is shown afresh and the step made again.
    static void CompactSoon(QPlainTextEdit& editor, const std::shared_ptr<KeptAside>& kept) {
        QTimer::singleShot(
            0, &editor, [editor = QPointer(&editor), weak = std::weak_ptr<KeptAside>(kept)] {
                if (const std::shared_ptr<KeptAside> kept = weak.lock(); kept && editor) {
                    Compact(*editor, kept);
                }
            });
    }

    static void Compact(QPlainTextEdit& editor, const std::shared_ptr<KeptAside>& kept) {
        QTextDocument& document = *editor.document();
        if (CountOf(document).removed_ <= kUndoBudgetCharacters || !kept->alone) {
            return;
        }
        const QTextCursor shown = editor.textCursor();
        const int anchor = shown.anchor();
        const int position = shown.position();
        const int scrolled = editor.verticalScrollBar()->value();
        {
            // The text stays as it is, so nothing that follows it is told.
            const QSignalBlocker quiet(&document);
            ShowAfresh(document, document.toRawText());
            Append(editor, kept);
            if (kept->undone) {
                kept->replaying = true;
                document.undo();
                kept->replaying = false;
            }
        }
        QTextCursor cursor(&document);
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        ShowCaret(editor, cursor);
        editor.verticalScrollBar()->setValue(scrolled);
        ReturnFreedMemorySoon();
    }

    QPointer<QPlainTextEdit> editor_;
    const std::shared_ptr<KeptAside> kept_;
    QMetaObject::Connection watch_;
};

}  // namespace

void WatchUndoBudget(QTextDocument& document) {
    CountOf(document);
}

bool PassesUndoBudget(QPlainTextEdit& editor, qsizetype replacement) {
    QTextDocument& document = *editor.document();
    const qsizetype present = document.characterCount() - 1;
    return document.isUndoRedoEnabled() &&
           (CountOf(document).removed_ + present > kUndoBudgetCharacters ||
            replacement > kUndoBudgetCharacters);
}

void ReplaceTextKeptAside(QPlainTextEdit& editor, const QString& text,
                          QAbstractUndoItem* alongside) {
    QTextDocument& document = *editor.document();
    auto kept = std::make_shared<KeptAside>();
    kept->hidden = StoredText(document.toRawText());
    kept->alongside.reset(alongside);
    ShowAfresh(document, text);
    StepKeptAside::Append(editor, std::move(kept));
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
