#include "mainwindow/long_line_document_layout.h"

#include <QTextDocument>

#include <algorithm>
#include <climits>

namespace tarnwick {
namespace {

// The pieces live with their block: the document deletes them with it.
struct LongLineData : QTextBlockUserData {
    LongLineData(const QFont& font, const QTextOption& option, qreal width)
        : font(font), layout(font, option, width) {}
    QFont font;
    LongLineLayout layout;
};

LongLineData* DataOf(const QTextBlock& block) {
    return dynamic_cast<LongLineData*>(block.userData());
}

LongLineLayout::TextSource SourceOf(const QTextBlock& block) {
    return [block](int from, int length) { return block.text().mid(from, length); };
}

int TextLength(const QTextBlock& block) {
    return block.length() - 1;
}

}  // namespace

LongLineDocumentLayout::LongLineDocumentLayout(QTextDocument* document)
    : QPlainTextDocumentLayout(document) {
    // A new width (a resize) clears every block's layout and then asks for a full update.
    connect(this, &QAbstractTextDocumentLayout::update, this, [this] {
        if (TextWidth() != laidWidth_) {
            Rewrap();
        }
    });
}

const LongLineLayout* LongLineDocumentLayout::LongLine(const QTextBlock& block) const {
    const LongLineData* data = DataOf(block);
    return data ? &data->layout : nullptr;
}

// The width the editor gave, which with wrapping no row exceeds.
qreal LongLineDocumentLayout::TextWidth() const {
    return frameBoundingRect(nullptr).width();
}

qreal LongLineDocumentLayout::RowWidth() const {
    const qreal width = TextWidth() > 0 ? TextWidth() : qreal(INT_MAX);
    return width - 2 * document()->documentMargin();
}

QRectF LongLineDocumentLayout::blockBoundingRect(const QTextBlock& block) const {
    const LongLineData* data = DataOf(block);
    if (!data) {
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }
    if (!block.isVisible() || hidden_) {
        return QRectF();
    }
    const qreal margin = document()->documentMargin();
    return QRectF(0, 0, RowWidth() + 2 * margin,
                  data->layout.Height() + (block.next().isValid() ? 0 : margin));
}

void LongLineDocumentLayout::CountRows(QTextBlock block, const LongLineLayout& layout) {
    const int rows = block.isVisible() ? layout.RowCount() : 0;
    if (block.lineCount() != rows) {
        block.setLineCount(rows);
        emit documentSizeChanged(documentSize());
    }
}

void LongLineDocumentLayout::LayOut(QTextBlock block) {
    LongLineData* data = DataOf(block);
    const int length = TextLength(block);
    if (length <= (data ? kShortAgain : kLongBlock)) {
        if (data) {
            block.setUserData(nullptr);
            block.clearLayout();
            block.setLineCount(block.isVisible() ? 1 : 0);
        }
        return;
    }
    if (!data) {
        data = new LongLineData(document()->defaultFont(), document()->defaultTextOption(),
                                RowWidth());
        block.setUserData(data);
    } else {
        data->font = document()->defaultFont();
        data->layout = LongLineLayout(data->font, document()->defaultTextOption(), RowWidth());
    }
    block.clearLayout();
    data->layout.SetText(length, SourceOf(block));
    CountRows(block, data->layout);
}

void LongLineDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    QTextDocument* doc = document();
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(qMax(0, from + charsRemoved + charsAdded - 1));
    laidWidth_ = TextWidth();
    if (first == last && doc->blockCount() == blockCount_ && first.isValid()) {
        LongLineData* data = DataOf(first);
        if (data && TextLength(first) > kShortAgain && data->font == doc->defaultFont() &&
            data->layout.Length() == TextLength(first) - charsAdded + charsRemoved) {
            data->layout.Change(from - first.position(), charsRemoved, charsAdded,
                                TextLength(first), SourceOf(first));
            CountRows(first, data->layout);
            emit update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
            return;
        }
        if (TextLength(first) > (data ? kShortAgain : kLongBlock)) {
            LayOut(first);  // new, or in a new font
            emit update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
            return;
        }
        if (data) {
            LayOut(first);  // short again: Qt lays it out below
        }
    }
    blockCount_ = doc->blockCount();
    // Qt's own handling, which for several blocks only marks them to be laid out when drawn; the
    // long ones among them are laid out here instead.
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    // Up to the block after the inserted text: a block separator inserted ends its block there.
    const int lastNumber =
        std::max(last.blockNumber(), doc->findBlock(from + charsAdded).blockNumber());
    for (QTextBlock block = first; block.isValid() && block.blockNumber() <= lastNumber;
         block = block.next()) {
        if (TextLength(block) > kLongBlock || DataOf(block)) {
            LayOut(block);
        }
    }
}

void LongLineDocumentLayout::Rewrap() {
    laidWidth_ = TextWidth();
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        if (DataOf(block)) {
            LayOut(block);
        }
    }
}

}  // namespace tarnwick
