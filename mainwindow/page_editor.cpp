#include "mainwindow/page_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "mainwindow/long_line_document_layout.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {

namespace {

// A block's visual rows, whichever layout holds them, in the block's coordinates: x from the
// editor's left edge inside the margin, y from the block's top.
struct Rows {
    QTextBlock block;
    const LongLineLayout* pieces;
    qreal margin;

    QTextLayout& Qt() const { return *block.layout(); }
    // A row counted before a change, brought into the rows there are now.
    QTextLine QtLine(int row) const {
        return Qt().lineAt(std::clamp(row, 0, std::max(0, Qt().lineCount() - 1)));
    }
    int Count() const { return pieces ? pieces->RowCount() : Qt().lineCount(); }
    int RowOf(int offset) const {
        if (pieces) {
            return pieces->RowOf(offset);
        }
        const QTextLine line = Qt().lineForTextPosition(offset);
        return line.isValid() ? line.lineNumber() : 0;
    }
    QRectF Rect(int row) const {
        if (pieces) {
            return pieces->RowRect(row).translated(margin, 0);
        }
        const QTextLine line = QtLine(row);
        return line.isValid() ? line.rect() : QRectF(margin, 0, 1, 1);
    }
    int Start(int row) const {
        if (pieces) {
            return pieces->RowStart(row);
        }
        const QTextLine line = QtLine(row);
        return line.isValid() ? line.textStart() : 0;
    }
    int Length(int row) const {
        if (pieces) {
            return pieces->RowLength(row);
        }
        const QTextLine line = QtLine(row);
        return line.isValid() ? line.textLength() : 0;
    }
    QRectF Caret(int offset, int width) const {
        if (pieces) {
            return pieces->CursorRect(offset, width).translated(margin, 0);
        }
        const QTextLine line = Qt().lineForTextPosition(offset);
        if (!line.isValid()) {
            return QRectF(margin, 0, width, 1);
        }
        return QRectF(line.cursorToX(offset), line.y(), width, line.height());
    }
    int At(int row, qreal x) const {
        if (pieces) {
            return pieces->PositionAt(QPointF(x - margin, pieces->RowRect(row).center().y()));
        }
        const QTextLine line = QtLine(row);
        return line.isValid() ? line.xToCursor(x) : 0;
    }
    int AtPoint(QPointF point) const {
        if (pieces) {
            return pieces->PositionAt(point - QPointF(margin, 0));
        }
        for (int row = 0; row < Count(); ++row) {
            if (point.y() < Rect(row).bottom() || row == Count() - 1) {
                return At(row, point.x());
            }
        }
        return 0;
    }
    int Next(int offset, QTextLayout::CursorMode mode) const {
        return pieces ? pieces->NextCursorPosition(offset, mode)
                      : Qt().nextCursorPosition(offset, mode);
    }
    int Previous(int offset, QTextLayout::CursorMode mode) const {
        return pieces ? pieces->PreviousCursorPosition(offset, mode)
                      : Qt().previousCursorPosition(offset, mode);
    }
};

// A pasted or dropped text's line breaks, as QPlainTextEdit::insertFromMimeData reads them.
QString PlainPaste(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& character : text) {
        switch (character.unicode()) {
            case u'\r':
            case 0xFDD0:
            case 0xFDD1:
            case QChar::ParagraphSeparator:
                character = u'\n';
                break;
            default:
                break;
        }
    }
    return text;
}

}  // namespace

void PageEditor::LayOutLongLinesInPieces() {
    if (pieced_) {
        return;
    }
    pieced_ = true;
    auto* layout = new LongLineDocumentLayout(document());
    document()->setDocumentLayout(layout);
    // Qt sets the scroll range from the rows of the lines' own layouts, after this is told.
    connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &PageEditor::FixScrollRange, Qt::QueuedConnection);
    // Qt repaints a changed caret or selection where the line's own layout would have it.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int dy) {
        if (dy == 0 && LongLineVisible()) {
            viewport()->update();
        }
    });
}

void PageEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    FixScrollRange();
}

// As Qt sets the range, so that the last row can come to the bottom and no further, counting the
// rows of long lines from their pieces.
void PageEditor::FixScrollRange() {
    if (!pieced_ || centerOnScroll()) {
        return;
    }
    const qreal margin = document()->documentMargin();
    const qreal visible = viewport()->height() - margin - 1;
    qreal y = 0;
    int fromBottom = 0;
    bool anyLong = false;
    for (QTextBlock block = document()->lastBlock(); block.isValid(); block = block.previous()) {
        if (!block.isVisible()) {
            continue;
        }
        y += blockBoundingRect(block).height();
        const Rows rows{block, LongLine(block), margin};
        anyLong = anyLong || rows.pieces;
        if (y <= visible) {
            fromBottom += rows.Count();
            continue;
        }
        // The rows wholly within the last `visible` pixels. A long line's rows all have the
        // font's height; asking for those at its end would lay out all the pieces a change left.
        const qreal top = y - visible;
        if (rows.pieces) {
            const qreal rowHeight = rows.pieces->Height() / std::max(1, rows.Count());
            const qreal shown = blockBoundingRect(block).height() - top;
            fromBottom += std::clamp(int(shown / rowHeight), 0, rows.Count());
            break;
        }
        int row = 0;
        while (row < rows.Count() && rows.Rect(row).top() < top) {
            ++row;
        }
        fromBottom += rows.Count() - row;
        break;
    }
    if (!anyLong) {
        return;
    }
    QScrollBar& bar = *verticalScrollBar();
    bar.setRange(0, std::max(0, document()->lineCount() - fromBottom));
    bar.setPageStep(fromBottom);
}

const LongLineLayout* PageEditor::LongLine(const QTextBlock& block) const {
    if (!pieced_ || !block.isValid()) {
        return nullptr;
    }
    const auto* layout = static_cast<const LongLineDocumentLayout*>(document()->documentLayout());
    return layout->LongLine(block);
}

bool PageEditor::NearLongLine() const {
    if (!pieced_) {
        return false;
    }
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    // Qt would scroll to a caret in a line its own key made long through that line's own rows.
    if (block.length() > LongLineDocumentLayout::kLongBlock - 8) {
        return true;
    }
    return LongLine(block) || LongLine(block.previous()) || LongLine(block.next()) ||
           LongLine(document()->findBlock(cursor.anchor()));
}

qreal PageEditor::FirstBlockTop() const {
    const QTextBlock first = firstVisibleBlock();
    qreal top = contentOffset().y();
    // Qt places a line scrolled into by the rows of its own layout, which here has none.
    if (const LongLineLayout* pieces = LongLine(first)) {
        const int row = verticalScrollBar()->value() - first.firstLineNumber();
        if (row > 0 && row < pieces->RowCount()) {
            top -= pieces->RowRect(row).top();
        }
    }
    return top;
}

bool PageEditor::LongLineVisible() const {
    if (!pieced_) {
        return false;
    }
    qreal top = FirstBlockTop();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && top <= viewport()->height();
         block = block.next()) {
        if (LongLine(block)) {
            return true;
        }
        top += blockBoundingRect(block).height();
    }
    return false;
}

bool PageEditor::BlockTop(const QTextBlock& wanted, qreal* top) const {
    qreal y = FirstBlockTop();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && y <= viewport()->height();
         block = block.next()) {
        if (block == wanted) {
            *top = y;
            return true;
        }
        y += blockBoundingRect(block).height();
    }
    return false;
}

QRectF PageEditor::CaretRect(const QTextCursor& cursor) const {
    const QTextBlock block = cursor.block();
    qreal top = 0;
    if (!BlockTop(block, &top)) {
        return QRectF(0, block.blockNumber() < firstVisibleBlock().blockNumber() ? -1e9 : 1e9, 1,
                      1);
    }
    blockBoundingRect(block);  // lays a short block out
    const Rows rows{block, LongLine(block), document()->documentMargin()};
    return rows.Caret(cursor.positionInBlock(), cursorWidth()).translated(contentOffset().x(), top);
}

int PageEditor::PositionAt(QPoint point) const {
    qreal top = FirstBlockTop();
    QTextBlock block = firstVisibleBlock();
    if (point.y() < top || !block.isValid()) {
        return block.isValid() ? block.position() : 0;
    }
    for (; block.isValid(); block = block.next()) {
        const qreal height = blockBoundingRect(block).height();
        if (point.y() < top + height || !block.next().isValid()) {
            const Rows rows{block, LongLine(block), document()->documentMargin()};
            return block.position() +
                   rows.AtPoint(QPointF(point.x() - contentOffset().x(), point.y() - top));
        }
        top += height;
    }
    return document()->characterCount() - 1;
}

void PageEditor::ScrollToCaret() {
    ScrollTo(textCursor());
}

void PageEditor::ShowCaret(const QTextCursor& cursor) {
    const bool near = LongLine(cursor.block()) ||
                      LongLine(document()->findBlock(cursor.anchor())) || LongLineVisible();
    if (!near) {
        setTextCursor(cursor);
        return;
    }
    // Qt's setTextCursor scrolls to the caret through the long line's own rows, and fails on one
    // that starts below the view: scrolled to first, it starts in or above it.
    ScrollTo(cursor);
    WithoutQtScrolling([&] { setTextCursor(cursor); });
    ScrollTo(cursor);
}

void PageEditor::WithoutQtScrolling(const std::function<void()>& action) {
    auto* layout = static_cast<LongLineDocumentLayout*>(document()->documentLayout());
    layout->HideLongBlocks(true);
    action();
    layout->HideLongBlocks(false);
}

void PageEditor::ScrollTo(const QTextCursor& cursor) {
    const QTextBlock block = cursor.block();
    blockBoundingRect(block);
    const Rows rows{block, LongLine(block), document()->documentMargin()};
    const int row = rows.RowOf(cursor.positionInBlock());
    const int line = block.firstLineNumber() + row;
    QScrollBar& bar = *verticalScrollBar();
    // Qt sets the scroll bar's range for a new text only once the events waiting are handled.
    if (line > bar.maximum()) {
        QMetaObject::invokeMethod(this, "_q_adjustScrollbars");
        FixScrollRange();
    }
    if (line < bar.value()) {
        bar.setValue(line);
        return;
    }
    const qreal height = std::max<qreal>(1, rows.Rect(row).height());
    qreal top = 0;
    if (BlockTop(block, &top)) {
        const qreal past = top + rows.Rect(row).bottom() - viewport()->height();
        if (past > 0) {
            bar.setValue(bar.value() + int(std::ceil(past / height)));
        }
        return;
    }
    const int fit = std::max(1, int(viewport()->height() / height));
    bar.setValue(line - fit + 1);
}

void PageEditor::scrollContentsBy(int dx, int dy) {
    QPlainTextEdit::scrollContentsBy(dx, dy);
    // Qt measures how far to move the pixels by the long line's own layout, which has no rows.
    if (pieced_) {
        viewport()->update();
    }
}

void PageEditor::paintEvent(QPaintEvent* event) {
    if (!LongLineVisible()) {
        QPlainTextEdit::paintEvent(event);
        return;
    }
    PaintBlocks(event);
}

// Qt's own loop, with the long lines drawn from their pieces.
void PageEditor::PaintBlocks(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect clip = event->rect();
    const bool editable = !isReadOnly();
    const qreal margin = document()->documentMargin();
    QPointF offset(contentOffset().x(), FirstBlockTop());
    painter.setBrushOrigin(offset);
    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    painter.setPen(context.palette.text().color());
    const bool caretShown =
        editable || (textInteractionFlags() & Qt::TextSelectableByKeyboard) != 0;
    QTextBlock block = firstVisibleBlock();
    for (; block.isValid(); block = block.next()) {
        const QRectF rect = blockBoundingRect(block).translated(offset);
        if (!block.isVisible()) {
            continue;
        }
        if (rect.bottom() >= clip.top() && rect.top() <= clip.bottom()) {
            const int start = block.position();
            const int length = block.length();
            QList<QTextLayout::FormatRange> selections;
            for (const QAbstractTextDocumentLayout::Selection& range : context.selections) {
                const int from = range.cursor.selectionStart() - start;
                const int to = range.cursor.selectionEnd() - start;
                if (from < length && to > 0 && to > from) {
                    QTextLayout::FormatRange format;
                    format.start = std::max(0, from);
                    format.length = std::min(length, to) - format.start;
                    format.format = range.format;
                    selections.append(format);
                }
            }
            const bool caretHere = caretShown && context.cursorPosition >= start &&
                                   context.cursorPosition < start + length;
            QTextLayout& layout = *block.layout();
            if (const LongLineLayout* pieces = LongLine(block)) {
                const QPointF origin(offset.x() + margin, offset.y());
                pieces->Draw(painter, origin, QRectF(clip), selections,
                             caretHere ? context.cursorPosition - start : -1, cursorWidth());
                // The input method's text being composed, over the line at the caret.
                if (!layout.preeditAreaText().isEmpty()) {
                    const QRectF caret =
                        pieces->CursorRect(layout.preeditAreaPosition()).translated(origin);
                    const QString preedit = layout.preeditAreaText();
                    const QRectF box(
                        caret.topLeft(),
                        QSizeF(fontMetrics().horizontalAdvance(preedit) + 2, caret.height()));
                    painter.fillRect(box, context.palette.base());
                    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, preedit);
                    painter.drawLine(box.bottomLeft(), box.bottomRight());
                }
            } else {
                layout.draw(&painter, offset, selections, clip);
                if (caretHere || (editable && context.cursorPosition < -1 &&
                                  !layout.preeditAreaText().isEmpty())) {
                    int position = context.cursorPosition;
                    position = position < -1 ? layout.preeditAreaPosition() - (position + 2)
                                             : position - start;
                    layout.drawCursor(&painter, offset, position, cursorWidth());
                }
            }
        }
        offset.ry() += rect.height();
        if (offset.y() > viewport()->height()) {
            break;
        }
    }
}

void PageEditor::MoveTo(int position, bool select, bool keepX) {
    QTextCursor cursor = textCursor();
    // In an edit block the cursor does not ask the line's own layout for its x.
    cursor.beginEditBlock();
    cursor.setPosition(std::clamp(position, 0, document()->characterCount() - 1),
                       select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    cursor.endEditBlock();
    if (!keepX) {
        verticalX_ = -1;
    }
    ShowCaret(cursor);
    // As Qt offers a selection made by the keyboard at once, and one by the mouse when let go.
    if (select && !dragging_) {
        SelectionToClipboard();
    }
}

void PageEditor::MoveRows(int count, bool select) {
    const QTextCursor cursor = textCursor();
    QTextBlock block = cursor.block();
    const qreal margin = document()->documentMargin();
    blockBoundingRect(block);
    Rows rows{block, LongLine(block), margin};
    int row = rows.RowOf(cursor.positionInBlock());
    if (verticalX_ < 0) {
        verticalX_ = rows.Caret(cursor.positionInBlock(), 1).x();
    }
    for (int step = std::abs(count); step > 0; --step) {
        if (count > 0 && row + 1 < rows.Count()) {
            ++row;
        } else if (count < 0 && row > 0) {
            --row;
        } else {
            QTextBlock next = count > 0 ? block.next() : block.previous();
            while (next.isValid() && !next.isVisible()) {
                next = count > 0 ? next.next() : next.previous();
            }
            if (!next.isValid()) {
                MoveTo(count > 0 ? document()->characterCount() - 1 : 0, select, true);
                return;
            }
            block = next;
            blockBoundingRect(block);
            rows = Rows{block, LongLine(block), margin};
            row = count > 0 ? 0 : rows.Count() - 1;
        }
    }
    MoveTo(block.position() + rows.At(row, verticalX_), select, true);
}

void PageEditor::Remove(int from, int to, bool keyed) {
    if (isReadOnly() || from == to) {
        return;
    }
    QTextCursor cursor = textCursor();
    // As Qt merges the characters that Backspace or Delete held down take into one step.
    if (keyed && !cursor.hasSelection() && TypedAt() == removed_) {
        cursor.joinPreviousEditBlock();
    } else {
        cursor.beginEditBlock();
    }
    cursor.setPosition(std::min(from, to));
    cursor.setPosition(std::max(from, to), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
    verticalX_ = -1;
    ShowCaret(cursor);
    removed_ = keyed ? TypedAt() : Typed{};
}

void PageEditor::Insert(const QString& text, bool typed) {
    if (isReadOnly()) {
        return;
    }
    QTextCursor cursor = textCursor();
    // As Qt merges characters typed one after another into one undo step: the edit block each
    // key needs here (so the cursor does not ask the line's own layout for its x) joins the last
    // one while nothing else changed the text and the caret is where that one left it.
    const bool join = typed && !cursor.hasSelection() && TypedAt() == typed_;
    if (join) {
        cursor.joinPreviousEditBlock();
    } else {
        cursor.beginEditBlock();
    }
    cursor.insertText(text);
    cursor.endEditBlock();
    verticalX_ = -1;
    ShowCaret(cursor);
    typed_ = typed ? TypedAt() : Typed{};
}

PageEditor::Typed PageEditor::TypedAt() const {
    const QTextDocument& document = *this->document();
    return {textCursor().position(), document.revision(), document.availableUndoSteps(),
            document.availableRedoSteps()};
}

// The keys Qt would answer through the long line's own layout, or by scrolling to a row it does
// not have.
bool PageEditor::HandleKey(QKeyEvent* event) {
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    blockBoundingRect(block);
    const Rows rows{block, LongLine(block), document()->documentMargin()};
    const int offset = cursor.positionInBlock();
    const int start = block.position();
    const int end = start + block.length() - 1;
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const bool select = event->modifiers() & Qt::ShiftModifier;
    const bool control = modifiers == Qt::ControlModifier;
    if (modifiers != Qt::NoModifier && !control) {
        return false;
    }
    const QTextLayout::CursorMode mode =
        control ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    const auto next = [&] {
        return cursor.position() == end ? end + 1 : start + rows.Next(offset, mode);
    };
    const auto previous = [&] {
        return cursor.position() == start ? start - 1 : start + rows.Previous(offset, mode);
    };
    switch (event->key()) {
        case Qt::Key_Right:
            MoveTo(!select && cursor.hasSelection() && !control ? cursor.selectionEnd() : next(),
                   select);
            return true;
        case Qt::Key_Left:
            MoveTo(
                !select && cursor.hasSelection() && !control ? cursor.selectionStart() : previous(),
                select);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (control) {
                return false;
            }
            MoveRows(event->key() == Qt::Key_Up ? -1 : 1, select);
            return true;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            if (control) {
                return false;
            }
            const qreal height = std::max<qreal>(1, rows.Rect(rows.RowOf(offset)).height());
            const int page = std::max(1, int(viewport()->height() / height) - 1);
            const int sign = event->key() == Qt::Key_PageUp ? -1 : 1;
            verticalScrollBar()->setValue(verticalScrollBar()->value() + sign * page);
            MoveRows(sign * page, select);
            return true;
        }
        case Qt::Key_Home:
        case Qt::Key_End: {
            if (control) {
                MoveTo(event->key() == Qt::Key_Home ? 0 : document()->characterCount() - 1, select);
                return true;
            }
            const int row = rows.RowOf(offset);
            int target = rows.Start(row);
            if (event->key() == Qt::Key_End) {
                target += rows.Length(row);
                // A wrapped row ends before the space it broke at, as in Qt.
                if (row + 1 < rows.Count() && target > rows.Start(row) &&
                    block.text().at(target - 1).isSpace()) {
                    --target;
                }
            }
            MoveTo(start + target, select);
            return true;
        }
        case Qt::Key_Delete:
        case Qt::Key_Backspace: {
            if (select && !control) {
                return false;  // Shift+Delete cuts
            }
            if (cursor.hasSelection()) {
                Remove(cursor.selectionStart(), cursor.selectionEnd());
            } else if (event->key() == Qt::Key_Delete) {
                Remove(cursor.position(), std::min(next(), document()->characterCount() - 1),
                       !control);
            } else if (control) {
                Remove(std::max(0, previous()), cursor.position());
            } else if (cursor.position() > 0) {
                // Backspace takes one character back, not the whole cluster, as in Qt.
                const QChar before = document()->characterAt(cursor.position() - 1);
                const int size =
                    before.isLowSurrogate() && cursor.position() > 1 &&
                            document()->characterAt(cursor.position() - 2).isHighSurrogate()
                        ? 2
                        : 1;
                Remove(cursor.position() - size, cursor.position(), true);
            }
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (control || isReadOnly()) {
                return false;
            }
            Insert(QStringLiteral("\n"));
            return true;
        default:
            break;
    }
    if (event == QKeySequence::Undo || event == QKeySequence::Redo ||
        (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)) {
        if (isReadOnly()) {
            return false;
        }
        UndoStep(event == QKeySequence::Undo);
        return true;
    }
    const QString text = event->text();
    if (!control && !text.isEmpty() &&
        (text.at(0).isPrint() || (text.at(0) == u'\t' && !tabChangesFocus()))) {
        if (isReadOnly()) {
            return false;
        }
        Insert(text, true);
        return true;
    }
    return false;
}

void PageEditor::showEvent(QShowEvent* event) {
    // Qt scrolls to the caret on the first show through the line's own rows.
    if (NearLongLine()) {
        ScrollToCaret();
    }
    QPlainTextEdit::showEvent(event);
}

void PageEditor::inputMethodEvent(QInputMethodEvent* event) {
    // Qt scrolls to the caret through the long line's own rows, which it has none of.
    const bool near = NearLongLine();
    if (near) {
        ScrollToCaret();
    }
    QPlainTextEdit::inputMethodEvent(event);
    if (near || NearLongLine()) {
        ScrollToCaret();
    }
}

void PageEditor::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Keyboard && NearLongLine()) {
        ScrollToCaret();
    }
    if (!pieced_) {
        QPlainTextEdit::contextMenuEvent(event);
        return;
    }
    // Qt's own undo, redo, cut and paste end by scrolling to the caret through the rows of the
    // line it is left in, which they may just have made long.
    QMenu* menu = createStandardContextMenu(event->pos());
    const std::pair<const char*, void (PageEditor::*)()> own[] = {
        {"edit-undo", &PageEditor::Undo},
        {"edit-redo", &PageEditor::Redo},
        {"edit-cut", &PageEditor::CutSelection},
        {"edit-paste", &PageEditor::PasteClipboard}};
    for (QAction* action : menu->actions()) {
        for (const auto& [name, handler] : own) {
            if (action->objectName() == QLatin1StringView(name)) {
                disconnect(action, &QAction::triggered, nullptr, nullptr);
                connect(action, &QAction::triggered, this, handler);
            }
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void PageEditor::UndoStep(bool undo) {
    if (isReadOnly()) {
        return;
    }
    QTextCursor moved = textCursor();
    if (undo) {
        document()->undo(&moved);
    } else {
        document()->redo(&moved);
    }
    ShowCaret(moved);
}

void PageEditor::Undo() {
    UndoStep(true);
}

void PageEditor::Redo() {
    UndoStep(false);
}

void PageEditor::CutSelection() {
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection() && !isReadOnly()) {
        copy();
        Remove(cursor.selectionStart(), cursor.selectionEnd());
    }
}

void PageEditor::PasteClipboard() {
    if (const QMimeData* source = QGuiApplication::clipboard()->mimeData();
        source && canInsertFromMimeData(source) && !isReadOnly()) {
        insertFromMimeData(source);
        if (NearLongLine()) {
            ScrollToCaret();
        }
    }
}

void PageEditor::SelectionToClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (textCursor().hasSelection() && clipboard->supportsSelection()) {
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
    }
}

void PageEditor::mousePressEvent(QMouseEvent* event) {
    if (!LongLineVisible() || event->button() != Qt::LeftButton) {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    const int position = PositionAt(point);
    const QTextCursor cursor = textCursor();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // A third click selects the line, as in Qt.
    if (tripleClick_.isActive() &&
        (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
        tripleClick_.stop();
        const QTextBlock block = document()->findBlock(position);
        MoveTo(block.position(), false);
        MoveTo(block.position() + block.length() - 1, true);
        event->accept();
        return;
    }
    // Pressed on the selection, the selection may be dragged away.
    if (!shift && cursor.hasSelection() && position >= cursor.selectionStart() &&
        position < cursor.selectionEnd()) {
        dragStart_ = point;
        maybeDragging_ = true;
        event->accept();
        return;
    }
    MoveTo(position, shift);
    dragging_ = true;
    event->accept();
}

void PageEditor::mouseMoveEvent(QMouseEvent* event) {
    if (maybeDragging_) {
        if ((event->position().toPoint() - dragStart_).manhattanLength() >=
            QApplication::startDragDistance()) {
            maybeDragging_ = false;
            auto* drag = new QDrag(this);
            drag->setMimeData(createMimeDataFromSelection());
            const Qt::DropAction action =
                drag->exec(isReadOnly() ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction);
            // A move into this editor was made by its own drop.
            if (action == Qt::MoveAction && drag->target() != viewport() && !isReadOnly()) {
                const QTextCursor cursor = textCursor();
                Remove(cursor.selectionStart(), cursor.selectionEnd());
            }
        }
        event->accept();
        return;
    }
    if (!dragging_) {
        QPlainTextEdit::mouseMoveEvent(event);
        return;
    }
    dragPoint_ = event->position().toPoint();
    const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
    if (outside && !autoScroll_.isActive()) {
        autoScroll_.start(50, this);
    } else if (!outside) {
        autoScroll_.stop();
    }
    MoveTo(PositionAt(dragPoint_), true);
    event->accept();
}

void PageEditor::timerEvent(QTimerEvent* event) {
    if (event->timerId() == tripleClick_.timerId()) {
        tripleClick_.stop();
        return;
    }
    if (event->timerId() != autoScroll_.timerId()) {
        QPlainTextEdit::timerEvent(event);
        return;
    }
    QScrollBar& bar = *verticalScrollBar();
    bar.setValue(bar.value() + (dragPoint_.y() < 0 ? -1 : 1));
    const QPoint inside(dragPoint_.x(), std::clamp(dragPoint_.y(), 0, viewport()->height() - 1));
    MoveTo(PositionAt(inside), true);
}

void PageEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (maybeDragging_ && event->button() == Qt::LeftButton) {
        maybeDragging_ = false;
        MoveTo(PositionAt(event->position().toPoint()), false);
        event->accept();
        return;
    }
    // The X11 primary selection pasted where the middle button is, not where Qt's hit test of the
    // long line's own layout would put it.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && !isReadOnly() && clipboard->supportsSelection() &&
        LongLineVisible()) {
        if (const QMimeData* selection = clipboard->mimeData(QClipboard::Selection)) {
            MoveTo(PositionAt(event->position().toPoint()), false);
            insertFromMimeData(selection);
        }
        event->accept();
        return;
    }
    if (!dragging_) {
        QPlainTextEdit::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    autoScroll_.stop();
    SelectionToClipboard();
    event->accept();
}

void PageEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    const int position = PositionAt(event->position().toPoint());
    const QTextBlock block = document()->findBlock(position);
    const LongLineLayout* pieces = LongLine(block);
    if (!pieces || event->button() != Qt::LeftButton) {
        QPlainTextEdit::mouseDoubleClickEvent(event);
        return;
    }
    const int offset = position - block.position();
    const int to = pieces->NextCursorPosition(offset, QTextLayout::SkipWords);
    const int from = pieces->PreviousCursorPosition(to, QTextLayout::SkipWords);
    // The word alone, as Qt selects it, without the spaces up to the next.
    int end = to;
    while (end > offset && document()->characterAt(block.position() + end - 1).isSpace()) {
        --end;
    }
    MoveTo(block.position() + std::min(from, offset), false);
    MoveTo(block.position() + end, true);
    SelectionToClipboard();
    tripleClick_.start(QApplication::doubleClickInterval(), this);
    tripleClickPoint_ = event->position().toPoint();
    event->accept();
}

void PageEditor::dropEvent(QDropEvent* event) {
    if (!LongLineVisible() || isReadOnly() || !event->mimeData()->hasText()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    const int position = PositionAt(event->position().toPoint());
    QTextCursor cursor = textCursor();
    const bool moving = event->source() == this && event->possibleActions() & Qt::MoveAction &&
                        cursor.hasSelection();
    if (moving && position >= cursor.selectionStart() && position <= cursor.selectionEnd()) {
        event->ignore();
        return;
    }
    const QString text = PlainPaste(event->mimeData()->text());
    cursor.beginEditBlock();
    int at = position;
    if (moving) {
        if (position > cursor.selectionEnd()) {
            at -= cursor.selectionEnd() - cursor.selectionStart();
        }
        cursor.removeSelectedText();
    }
    cursor.setPosition(at);
    cursor.insertText(text);
    cursor.endEditBlock();
    ShowCaret(cursor);
    event->setDropAction(moving ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

QVariant PageEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
    // Qt places every line from a long one on by that line's own rows, which it has none of.
    const bool anchor = query == Qt::ImAnchorRectangle;
    if ((query == Qt::ImCursorRectangle || anchor) &&
        (LongLineVisible() || LongLine(document()->findBlock(anchor ? textCursor().anchor()
                                                                    : textCursor().position())))) {
        QTextCursor cursor = textCursor();
        if (anchor) {
            cursor.beginEditBlock();
            cursor.setPosition(cursor.anchor());
            cursor.endEditBlock();
        }
        const QMargins margins = viewportMargins();
        return CaretRect(cursor).translated(margins.left(), margins.top());
    }
    return QPlainTextEdit::inputMethodQuery(query);
}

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
        if (pieced_) {
            MoveTo(document()->characterCount() - 1, false);
            return;
        }
        moveCursor(QTextCursor::End);
        ensureCursorVisible();
        return;
    }
    // Qt scrolls to the pasted text through the long line's own rows, also when the paste is what
    // makes the line long.
    if ((NearLongLine() || (pieced_ && cursor.block().length() + source->text().size() >
                                           LongLineDocumentLayout::kLongBlock - 8)) &&
        !isReadOnly() && source->hasText()) {
        Insert(PlainPaste(source->text()));
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

// Qt binds Ctrl+Y to redo only under KDE and GNOME; people used to Windows press it everywhere.
void PageEditor::keyPressEvent(QKeyEvent* event) {
    // An undo or redo may make a line long anywhere, and Qt would then scroll to the caret
    // through that line's own rows.
    const bool undoing = event == QKeySequence::Undo || event == QKeySequence::Redo ||
                         (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier);
    if ((NearLongLine() || (pieced_ && undoing)) && HandleKey(event)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier && !isReadOnly()) {
        redo();
        event->accept();
        return;
    }
    // Qt scrolls to the caret after a paste or a cut through the rows of the line the caret is
    // left in, which a paste may just have made long.
    if (pieced_ && !isReadOnly() && (event == QKeySequence::Paste || event == QKeySequence::Cut)) {
        if (event == QKeySequence::Cut) {
            CutSelection();
        } else {
            PasteClipboard();
        }
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ShowCaret(QPlainTextEdit& editor, const QTextCursor& cursor) {
    if (auto* page = dynamic_cast<PageEditor*>(&editor)) {
        page->ShowCaret(cursor);
    } else {
        editor.setTextCursor(cursor);
    }
}

void ShowEnd(QPlainTextEdit& editor) {
    QTextCursor end(editor.document());
    end.movePosition(QTextCursor::End);
    ShowCaret(editor, end);
}

}  // namespace tarnwick
