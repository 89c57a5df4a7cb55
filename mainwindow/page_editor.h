#pragma once

#include <QBasicTimer>
#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>

#include <functional>

class QKeyEvent;
class QMimeData;

namespace tarnwick {

class LongLineLayout;

// The editor turns a pasted text's CR LF and lone CR, and U+2029, U+FDD0 and U+FDD1, into its own
// line breaks. A paste that makes the editor's whole text (into an empty editor, or over all of
// it), as pasting a page is, goes to `wholePaste` instead, which shows it as Import shows a file's
// text, so that an exact script prints the page as it was copied.
class PageEditor : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;

    std::function<void(const QString&)> wholePaste;

    // Lays lines past LongLineDocumentLayout::kLongBlock characters out in pieces, and draws,
    // moves the caret, edits and hit-tests in them itself: Qt's own view of such a line would lay
    // it out whole on every key.
    void LayOutLongLinesInPieces();

    // setTextCursor, scrolled to as Qt would, without Qt's scrolling through a long line's own
    // layout, which has no rows.
    void ShowCaret(const QTextCursor& cursor);

    // Undo, redo, cut and paste that scroll to the caret through a long line's pieces; Qt's own
    // slots (undo(), paste()...) scroll through the line's own rows, which it has none of.
    void Undo();
    void Redo();
    void CutSelection();
    void PasteClipboard();

    // The caret and anchor rectangles of a long line from its pieces.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  protected:
    // The selected text only, as Qt's own plain text of it reads: Qt's copies the selection into
    // a document of its own, which for a page selected whole (and so offered as the X11 primary
    // selection) takes nine times the page's size, until another program selects something.
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    const LongLineLayout* LongLine(const QTextBlock& block) const;
    // Whether the caret, or the lines it may move to, are in a long line.
    bool NearLongLine() const;
    bool LongLineVisible() const;
    // The top of the first visible block in the viewport; in a long line scrolled into, above it.
    qreal FirstBlockTop() const;
    // The block's top in the viewport, if it is among those shown.
    bool BlockTop(const QTextBlock& block, qreal* top) const;
    QRectF CaretRect(const QTextCursor& cursor) const;
    int PositionAt(QPoint point) const;
    void FixScrollRange();
    void ScrollToCaret();
    // Runs `action` (which may make Qt scroll to the caret) with long lines hidden from Qt.
    void WithoutQtScrolling(const std::function<void()>& action);
    void ScrollTo(const QTextCursor& cursor);
    void PaintBlocks(QPaintEvent* event);
    bool HandleKey(QKeyEvent* event);
    void MoveTo(int position, bool select, bool keepX = false);
    void MoveRows(int rows, bool select);
    // `keyed` by one Backspace or Delete: joins the undo step of the ones pressed just before.
    void Remove(int from, int to, bool keyed = false);
    // `typed` by a key: joins the undo step of the characters typed just before.
    void Insert(const QString& text, bool typed = false);
    // What the text and caret were when a character was last typed.
    struct Typed {
        int position = -1;
        int revision = -1;
        int undoSteps = -1;
        int redoSteps = -1;
        bool operator==(const Typed&) const = default;
    };
    Typed TypedAt() const;
    void SelectionToClipboard();
    void UndoStep(bool undo);

    bool pieced_ = false;
    Typed typed_;
    Typed removed_;  // what they were when a Backspace or Delete last took a character
    qreal verticalX_ = -1;
    bool dragging_ = false;
    QPoint dragPoint_;
    QBasicTimer autoScroll_;
    bool maybeDragging_ = false;
    QPoint dragStart_;
    QBasicTimer tripleClick_;
    QPoint tripleClickPoint_;
};

// The editor's setTextCursor and moveCursor(End), through PageEditor::ShowCaret for one.
void ShowCaret(QPlainTextEdit& editor, const QTextCursor& cursor);
void ShowEnd(QPlainTextEdit& editor);

}  // namespace tarnwick
