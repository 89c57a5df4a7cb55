#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

namespace tarnwick {

// One logical line laid out as Qt lays out a wrapped line, but in pieces of a few thousand
// characters. Qt itemizes, shapes and breaks a line whole on every change, which in a line of
// megabytes costs far more than a keystroke may; here each piece starts where a visual row starts,
// so laying it out alone gives the rows the whole line gives, and a change lays out again only the
// pieces it touches, until the rows meet the old ones again.
//
// Positions are in characters from the line's start; coordinates from the top left of its first
// row, rows at x 0. The text is asked of `TextSource` a piece at a time, so the line is not copied.
class LongLineLayout {
  public:
    using TextSource = std::function<QString(int from, int length)>;

    // Pieces are cut near this length, and read this much further to see where the last row ends.
    static constexpr int kPieceLength = 8192;
    static constexpr int kLookahead = 2048;
    // A change lays out at most this many pieces at once; where the rows have not met the old ones
    // by then, the pieces after are laid out when asked for (drawn, hit, measured) or settled.
    static constexpr int kEagerPieces = 4;

    LongLineLayout(const QFont& font, const QTextOption& option, qreal width,
                   QPaintDevice* device = nullptr);
    ~LongLineLayout();
    LongLineLayout(LongLineLayout&&) = default;
    LongLineLayout& operator=(LongLineLayout&&) = default;

    void SetText(int length, const TextSource& source);
    // After `removed` characters at `from` were replaced by `added`; `length` and `source` are the
    // line's new ones. Returns how many pieces were laid out again.
    int Change(int from, int removed, int added, int length, const TextSource& source);

    int Length() const { return length_; }
    // The rows and height, counting the pieces not yet laid out again as they were.
    int RowCount() const;
    qreal Height() const;
    bool Settled() const;
    // Lays out again `pieces` more of those left after a change, for a time with nothing to do.
    void Settle(int pieces) const;
    void SettleAll() const;
    int PieceCount() const { return int(pieces_.size()); }
    int PieceStart(int piece) const { return pieces_[std::size_t(piece)].start; }

    int RowOf(int position) const;
    int RowStart(int row) const;
    // The row's characters, trailing spaces included: the next row starts where it ends.
    int RowLength(int row) const;
    QRectF RowRect(int row) const;
    QRectF CursorRect(int position, int cursorWidth = 1) const;
    // Where the caret goes from `position` one character (a grapheme cluster) or word on or back,
    // as Qt moves it in the whole line.
    int NextCursorPosition(int position,
                           QTextLayout::CursorMode mode = QTextLayout::SkipCharacters) const;
    int PreviousCursorPosition(int position,
                               QTextLayout::CursorMode mode = QTextLayout::SkipCharacters) const;
    int PositionAt(QPointF point) const;

    // The pieces within `clip`, with `selections` in line positions, and the cursor when it is on
    // this line (-1 when not).
    void Draw(QPainter& painter, QPointF origin, const QRectF& clip,
              const QList<QTextLayout::FormatRange>& selections, int cursorPosition,
              int cursorWidth = 1) const;

  private:
    struct Piece {
        int start = 0;
        int length = 0;
        int rows = 0;
        int firstRow = 0;
        qreal top = 0;
        qreal height = 0;
        std::unique_ptr<QTextLayout> layout;
        // Whether a row is not known to start where the piece does, after a change whose rows did
        // not meet the old ones; and for the first such piece, that its layout is from before.
        bool unsure = false;
        bool stale = false;
    };

    struct PieceRow {
        const Piece* piece;
        QTextLine line;
    };
    // The row `row`, or the one holding `position`, each brought into range.
    PieceRow RowIn(int row) const;
    PieceRow RowAt(int* position) const;

    std::unique_ptr<QTextLayout> LaidOut(const QString& text, qreal* height) const;
    // The piece from `start`: cut at `preferredEnd` when a row starts there, else near
    // kPieceLength after `start`.
    Piece PieceFrom(int start, int preferredEnd, const TextSource& source) const;
    void Place() const;
    // Lays pieces out from the start of `first` over those up to `next` and on until a row starts
    // where a piece does, or `budget` pieces are laid. Returns how many were.
    int Relay(std::size_t first, std::size_t next, int budget) const;
    std::size_t FirstUnsure() const;
    template <typename Reached>
    void SettleUntil(Reached reached) const;
    void SettleThrough(int position) const;
    std::size_t PieceOfPosition(int position) const;
    int PieceOfRow(int row) const;
    int PieceAtY(qreal y) const;

    QFont font_;
    QTextOption option_;
    qreal width_;
    QPaintDevice* device_;
    int length_ = 0;
    TextSource source_;
    // Laid out on demand by the queries, which are const for their callers.
    mutable std::vector<Piece> pieces_;
};

}  // namespace tarnwick
