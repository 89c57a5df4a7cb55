#include "mainwindow/long_line_layout.h"

#include <QPainter>
#include <QTextLine>
#include <QtMath>

#include <algorithm>

namespace tarnwick {

LongLineLayout::LongLineLayout(const QFont& font, const QTextOption& option, qreal width,
                               QPaintDevice* device)
    : font_(font), option_(option), width_(width), device_(device) {}

LongLineLayout::~LongLineLayout() = default;

// Rows as QPlainTextEdit stacks them: leading included, a negative leading rounded up.
std::unique_ptr<QTextLayout> LongLineLayout::LaidOut(const QString& text, qreal* height) const {
    auto layout = std::make_unique<QTextLayout>(text, font_, device_);
    layout->setTextOption(option_);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLeadingIncluded(true);
        line.setLineWidth(width_);
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (line.leading() < 0) {
            y += qCeil(line.leading());
        }
    }
    layout->endLayout();
    *height = y;
    return layout;
}

LongLineLayout::Piece LongLineLayout::PieceFrom(int start, int preferredEnd,
                                                const TextSource& source) const {
    Piece piece;
    piece.start = start;
    const int rest = length_ - start;
    const bool prefer = preferredEnd > start && preferredEnd - start <= 2 * kPieceLength;
    const int wanted = prefer ? preferredEnd - start : kPieceLength;
    if (rest <= wanted + kLookahead) {
        piece.length = rest;
        piece.layout = LaidOut(source(start, rest), &piece.height);
        piece.rows = piece.layout->lineCount();
        return piece;
    }
    qreal height = 0;
    std::unique_ptr<QTextLayout> reading = LaidOut(source(start, wanted + kLookahead), &height);
    int cutRow = 0;
    for (int i = 1; i < reading->lineCount(); ++i) {
        const int rowStart = reading->lineAt(i).textStart();
        if (prefer && rowStart == wanted) {
            cutRow = i;
            break;
        }
        if (rowStart <= kPieceLength) {
            cutRow = i;
        } else if (!prefer || rowStart > wanted) {
            break;
        }
    }
    if (cutRow == 0) {
        // No row ends within the text read: one row longer than a piece, as without wrapping.
        piece.length = rest;
        piece.layout = LaidOut(source(start, rest), &piece.height);
        piece.rows = piece.layout->lineCount();
        return piece;
    }
    // The text read past the cut stays in the layout, its rows unused: so the piece's last row is
    // not the layout's last, which Qt draws and measures differently.
    const QTextLine cut = reading->lineAt(cutRow);
    piece.length = cut.textStart();
    piece.rows = cutRow;
    piece.height = cut.y();
    piece.layout = std::move(reading);
    return piece;
}

void LongLineLayout::Place() const {
    int row = 0;
    qreal top = 0;
    for (Piece& piece : pieces_) {
        piece.firstRow = row;
        piece.top = top;
        row += piece.rows;
        top += piece.height;
    }
}

void LongLineLayout::SetText(int length, const TextSource& source) {
    source_ = source;
    length_ = length;
    pieces_.clear();
    int start = 0;
    do {
        pieces_.push_back(PieceFrom(start, -1, source));
        start += pieces_.back().length;
    } while (start < length_);
    Place();
}

int LongLineLayout::Change(int from, int removed, int added, int length, const TextSource& source) {
    source_ = source;
    const int delta = added - removed;
    const int oldEnd = from + removed;
    length_ = length;
    // The row before the change may take the start of the changed word, so when the change is
    // in a piece's first row, the piece before is laid out again too.
    std::size_t first = PieceOfPosition(std::min(from, std::max(0, length_ - delta)));
    if (first > 0) {
        const Piece& piece = pieces_[first];
        if (from - piece.start <= piece.layout->lineAt(0).textLength()) {
            --first;
        }
    }
    // Pieces not laid out since an earlier change are laid out from the last row known.
    first = std::min(first, FirstUnsure());
    // The first piece whose text the change left as it was, and those after it, move with it.
    std::size_t next = first + 1;
    while (next < pieces_.size() && pieces_[next].start < oldEnd) {
        ++next;
    }
    for (std::size_t i = next; i < pieces_.size(); ++i) {
        pieces_[i].start += delta;
    }
    return Relay(first, next, kEagerPieces);
}

int LongLineLayout::Relay(std::size_t first, std::size_t next, int budget) const {
    int start = pieces_[first].start;
    std::vector<Piece> laid;
    bool met = false;
    const auto passed = [&] {
        while (next < pieces_.size() && pieces_[next].start + pieces_[next].length <= start) {
            ++next;
        }
    };
    for (;;) {
        passed();
        std::size_t ahead = next;
        if (ahead < pieces_.size() && pieces_[ahead].start <= start) {
            ++ahead;
        }
        const int preferred = ahead < pieces_.size() ? pieces_[ahead].start : -1;
        laid.push_back(PieceFrom(start, preferred, source_));
        start += laid.back().length;
        if (start >= length_) {
            next = pieces_.size();
            met = true;
            break;
        }
        passed();
        if (next < pieces_.size() && start == pieces_[next].start && !pieces_[next].stale) {
            met = true;
            break;
        }
        if (int(laid.size()) >= budget && next < pieces_.size()) {
            break;
        }
    }
    if (met) {
        // A row starts where the piece does, and the pieces after it were laid each from the
        // end of the one before.
        for (std::size_t i = next; i < pieces_.size() && pieces_[i].unsure; ++i) {
            pieces_[i].unsure = false;
        }
    } else {
        // The piece the laying stopped in, or the first after the text changed, takes the text
        // from there, to be laid out when asked for.
        Piece& rest = pieces_[next];
        rest.length += rest.start - start;
        rest.start = start;
        rest.stale = true;
        for (std::size_t i = next; i < pieces_.size(); ++i) {
            pieces_[i].unsure = true;
        }
    }
    const int count = int(laid.size());
    pieces_.erase(pieces_.begin() + std::ptrdiff_t(first), pieces_.begin() + std::ptrdiff_t(next));
    pieces_.insert(pieces_.begin() + std::ptrdiff_t(first), std::make_move_iterator(laid.begin()),
                   std::make_move_iterator(laid.end()));
    Place();
    return count;
}

std::size_t LongLineLayout::FirstUnsure() const {
    const auto unsure = std::find_if(pieces_.begin(), pieces_.end(),
                                     [](const Piece& piece) { return piece.unsure; });
    return std::size_t(unsure - pieces_.begin());
}

bool LongLineLayout::Settled() const {
    return FirstUnsure() == pieces_.size();
}

void LongLineLayout::Settle(int pieces) const {
    const std::size_t first = FirstUnsure();
    if (first < pieces_.size()) {
        Relay(first, first + 1, pieces);
    }
}

void LongLineLayout::SettleAll() const {
    while (!Settled()) {
        Settle(kEagerPieces);
    }
}

template <typename Reached>
void LongLineLayout::SettleUntil(Reached reached) const {
    for (std::size_t first = FirstUnsure(); first < pieces_.size() && !reached(pieces_[first]);
         first = FirstUnsure()) {
        Relay(first, first + 1, kEagerPieces);
    }
}

void LongLineLayout::SettleThrough(int position) const {
    SettleUntil([position](const Piece& piece) { return piece.start > position; });
}

int LongLineLayout::RowCount() const {
    const Piece& last = pieces_.back();
    return last.firstRow + last.rows;
}

qreal LongLineLayout::Height() const {
    const Piece& last = pieces_.back();
    return last.top + last.height;
}

// A position where a piece starts belongs to that piece, as a row's start belongs to its row.
std::size_t LongLineLayout::PieceOfPosition(int position) const {
    const auto after =
        std::upper_bound(pieces_.begin(), pieces_.end(), position,
                         [](int value, const Piece& piece) { return value < piece.start; });
    return std::size_t(std::max(0, int(after - pieces_.begin()) - 1));
}

int LongLineLayout::PieceOfRow(int row) const {
    const auto after =
        std::upper_bound(pieces_.begin(), pieces_.end(), row,
                         [](int value, const Piece& piece) { return value < piece.firstRow; });
    return std::max(0, int(after - pieces_.begin()) - 1);
}

int LongLineLayout::PieceAtY(qreal y) const {
    const auto after =
        std::upper_bound(pieces_.begin(), pieces_.end(), y,
                         [](qreal value, const Piece& piece) { return value < piece.top; });
    return std::max(0, int(after - pieces_.begin()) - 1);
}

// A row asked for by a number counted before the pieces after a change were laid out again may be
// past the rows they have now: it is taken as the last.
LongLineLayout::PieceRow LongLineLayout::RowIn(int row) const {
    SettleUntil([row](const Piece& piece) { return piece.firstRow > row; });
    row = std::clamp(row, 0, RowCount() - 1);
    const Piece& piece = pieces_[std::size_t(PieceOfRow(row))];
    return {&piece, piece.layout->lineAt(std::clamp(row - piece.firstRow, 0, piece.rows - 1))};
}

LongLineLayout::PieceRow LongLineLayout::RowAt(int* position) const {
    *position = std::clamp(*position, 0, length_);
    SettleThrough(*position);
    const Piece& piece = pieces_[PieceOfPosition(*position)];
    QTextLine line = piece.layout->lineForTextPosition(*position - piece.start);
    if (!line.isValid()) {
        line = piece.layout->lineAt(std::max(0, piece.rows - 1));
    }
    return {&piece, line};
}

int LongLineLayout::RowOf(int position) const {
    const PieceRow row = RowAt(&position);
    return row.piece->firstRow + row.line.lineNumber();
}

int LongLineLayout::RowStart(int row) const {
    const PieceRow found = RowIn(row);
    return found.piece->start + found.line.textStart();
}

int LongLineLayout::RowLength(int row) const {
    return RowIn(row).line.textLength();
}

QRectF LongLineLayout::RowRect(int row) const {
    const PieceRow found = RowIn(row);
    return found.line.rect().translated(0, found.piece->top);
}

QRectF LongLineLayout::CursorRect(int position, int cursorWidth) const {
    const PieceRow row = RowAt(&position);
    const int inPiece = position - row.piece->start;
    return QRectF(row.line.cursorToX(inPiece), row.piece->top + row.line.y(), cursorWidth,
                  row.line.height());
}

// A piece's layout holds the text past its end that it was cut from, so a boundary there is
// found with what follows it; one at its start is asked of the piece before, which holds it too.
int LongLineLayout::NextCursorPosition(int position, QTextLayout::CursorMode mode) const {
    if (position >= length_) {
        return length_;
    }
    SettleThrough(position);
    const std::size_t index = PieceOfPosition(position);
    const Piece& piece = pieces_[index];
    const int next = piece.layout->nextCursorPosition(position - piece.start, mode);
    if (next >= piece.layout->text().size() && index + 1 < pieces_.size()) {
        // A word longer than the text read past the piece.
        return NextCursorPosition(std::max(position + 1, piece.start + piece.length), mode);
    }
    return std::min(length_, piece.start + next);
}

int LongLineLayout::PreviousCursorPosition(int position, QTextLayout::CursorMode mode) const {
    if (position <= 0) {
        return 0;
    }
    SettleThrough(position);
    std::size_t index = PieceOfPosition(position - 1);
    int previous = pieces_[index].start + pieces_[index].layout->previousCursorPosition(
                                              position - pieces_[index].start, mode);
    while (previous == pieces_[index].start && index > 0 &&
           position - pieces_[index - 1].start <= pieces_[index - 1].layout->text().size()) {
        --index;
        previous = pieces_[index].start + pieces_[index].layout->previousCursorPosition(
                                              position - pieces_[index].start, mode);
    }
    return previous;
}

int LongLineLayout::PositionAt(QPointF point) const {
    SettleUntil([&point](const Piece& piece) { return piece.top > point.y(); });
    if (point.y() < 0) {
        return 0;
    }
    if (point.y() >= Height()) {
        return length_;
    }
    const Piece& piece = pieces_[std::size_t(PieceAtY(point.y()))];
    const qreal y = point.y() - piece.top;
    for (int i = 0; i < piece.rows; ++i) {
        const QTextLine line = piece.layout->lineAt(i);
        if (y < line.y() + line.height() || i == piece.rows - 1) {
            return piece.start + line.xToCursor(point.x());
        }
    }
    return piece.start + piece.length;
}

void LongLineLayout::Draw(QPainter& painter, QPointF origin, const QRectF& clip,
                          const QList<QTextLayout::FormatRange>& selections, int cursorPosition,
                          int cursorWidth) const {
    const qreal top = clip.top() - origin.y();
    const qreal bottom = clip.bottom() - origin.y();
    SettleUntil([bottom](const Piece& piece) { return piece.top > bottom; });
    for (std::size_t i = std::size_t(PieceAtY(top)); i < pieces_.size(); ++i) {
        const Piece& piece = pieces_[i];
        if (piece.top > bottom) {
            break;
        }
        const int end = piece.start + piece.length;
        const bool last = i + 1 == pieces_.size();
        // Each range as it lies in the whole line, reaching before the piece and past it: the
        // piece's layout holds the text after it too, so its rows take a range as the line's do.
        QList<QTextLayout::FormatRange> inPiece;
        for (const QTextLayout::FormatRange& selection : selections) {
            if (selection.start < end + (last ? 1 : 0) &&
                selection.start + selection.length >= piece.start) {
                inPiece.push_back(
                    {selection.start - piece.start, selection.length, selection.format});
            }
        }
        const QPointF at = origin + QPointF(0, piece.top);
        // Short of the next piece's first row, which Qt would draw too from the text read past
        // the cut.
        const QRectF band =
            clip.intersected(QRectF(clip.left(), at.y(), clip.width(), piece.height - 0.25));
        if (!band.isEmpty()) {
            piece.layout->draw(&painter, at, inPiece, band);
        }
        if (cursorPosition >= piece.start && (cursorPosition < end || last)) {
            piece.layout->drawCursor(&painter, at, cursorPosition - piece.start, cursorWidth);
        }
    }
}

}  // namespace tarnwick
