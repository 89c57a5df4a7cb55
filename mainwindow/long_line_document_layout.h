#pragma once

#include <QPlainTextDocumentLayout>
#include <QTextBlock>

#include "mainwindow/long_line_layout.h"

class QTextDocument;

namespace tarnwick {

// QPlainTextEdit's document layout, except that a block longer than kLongBlock characters is laid
// out in pieces (LongLineLayout) and never through its own QTextLayout, which Qt would itemize,
// shape and break whole on every change. Such a block's line count and bounding rectangle come
// from its pieces; a change to it lays out again only the pieces it touched. Every other block is
// laid out by Qt as before.
//
// A view over this layout must draw, hit-test and move the caret in a long block through
// LongLine(): its QTextLayout has no lines.
class LongLineDocumentLayout : public QPlainTextDocumentLayout {
  public:
    // A block becomes long past the first length and short again under the second, so that
    // typing about one length does not lay the block out whole each time it crosses.
    static constexpr int kLongBlock = 65536;
    static constexpr int kShortAgain = 32768;

    explicit LongLineDocumentLayout(QTextDocument* document);

    // The pieces of a long block, or null for one that Qt lays out.
    const LongLineLayout* LongLine(const QTextBlock& block) const;

    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // While set, a long block has no bounding rectangle: Qt's own scrolling to the caret, which
    // would look for the caret's row in the block's own layout, then leaves it alone.
    void HideLongBlocks(bool hidden) { hidden_ = hidden; }

  protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

  private:
    qreal TextWidth() const;
    qreal RowWidth() const;
    // Lays a long block out whole, or lets Qt have it back once it is short.
    void LayOut(QTextBlock block);
    void CountRows(QTextBlock block, const LongLineLayout& layout);
    void Rewrap();

    int blockCount_ = 1;
    bool hidden_ = false;
    qreal laidWidth_ = 0;
};

}  // namespace tarnwick
