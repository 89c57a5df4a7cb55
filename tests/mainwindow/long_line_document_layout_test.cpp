/*
 * Checks LongLineDocumentLayout inside a real editor, where long blocks are laid out in pieces and
 * short ones by Qt. Document builds the editor with that layout installed, the tests edit its
 * text, and CheckBlocks then walks the blocks, comparing each long one with a LongLineLayout made
 * anew from the same text, font and width. Other tests move a block across the length limits and
 * compare a page of short lines with a plain editor's.
 */
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include "mainwindow/flat_style.h"
#include "mainwindow/long_line_document_layout.h"
#include "random_markup.h"

#include <memory>
#include <vector>

namespace tarnwick {
namespace {

// Only sizes the widget. The checks read the viewport's width, since the frame and a scroll bar
// can take some of it.
constexpr qreal kWidth = 640;

QString Markup(int length, int seed = 3) {
    return RandomMarkup(length, seed);
}

struct Row {
    int start;
    int length;
    bool operator==(const Row&) const = default;
};

// Settles first: after an edit some pieces may still wait to be laid out, and until then the row
// count is provisional.
std::vector<Row> Rows(const LongLineLayout& layout) {
    layout.SettleAll();
    std::vector<Row> rows;
    for (int i = 0; i < layout.RowCount(); ++i) {
        rows.push_back({layout.RowStart(i), layout.RowLength(i)});
    }
    return rows;
}

QFont Font(bool shaped) {
    QFont font = EditorFont();
    font.setStyleStrategy(shaped ? QFont::PreferDefault : QFont::PreferNoShaping);
    return font;
}

// An editor's document with the long-line layout, at the width the editor gives it.
struct Document {
    // The reference is bound to the editor's own document, so editor has to stay declared before
    // document: members are initialised in the order of declaration. The document owns the layout,
    // which is why nothing deletes it here.
    Document() : document(*editor.document()) {
        layout = new LongLineDocumentLayout(&document);
        document.setDocumentLayout(layout);
        editor.setFont(Font(false));
        editor.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        editor.resize(int(kWidth) + 40, 200);
        editor.show();
        // Lets the show and resize events arrive, so that the viewport has its width before a test
        // sets text.
        QCoreApplication::processEvents();
    }
    qreal Width() const { return editor.viewport()->width(); }
    QPlainTextEdit editor;
    QTextDocument& document;
    LongLineDocumentLayout* layout;
};

}  // namespace

class LongLineDocumentLayoutTest : public QObject {
    Q_OBJECT

    // Each long block is laid out in pieces with the rows a fresh layout of its text has, its
    // line count and height are theirs, and Qt has not laid it out; the short ones are Qt's.
    static void CheckBlocks(const Document& page, const char* step) {
        const QTextDocument& document = page.document;
        const qreal margin = document.documentMargin();
        for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
            const LongLineLayout* pieces = page.layout->LongLine(block);
            // QTextBlock::length() counts the block separator too.
            const int length = block.length() - 1;
            // Between the two limits either kind is accepted, because which one a block has there
            // depends on whether it grew or shrank to that length.
            if (length > LongLineDocumentLayout::kLongBlock) {
                QVERIFY2(pieces, step);
            } else if (length <= LongLineDocumentLayout::kShortAgain) {
                QVERIFY2(!pieces, step);
            }
            if (!pieces) {
                // The rectangle is asked for before the lines are counted, because asking makes Qt
                // lay out a block that has no lines yet.
                QVERIFY2(page.layout->blockBoundingRect(block).height() > 0, step);
                QCOMPARE(block.lineCount(), block.layout()->lineCount());
                continue;
            }
            LongLineLayout fresh(document.defaultFont(), document.defaultTextOption(),
                                 page.Width() - 2 * margin);
            const QString text = block.text();
            fresh.SetText(int(text.size()),
                          [&text](int from, int count) { return text.mid(from, count); });
            QVERIFY2(Rows(*pieces) == Rows(fresh), step);
            // Rows has just settled the pieces, so the block must have been given the final count,
            // not the provisional one.
            QCOMPARE(block.lineCount(), pieces->RowCount());
            QCOMPARE(page.layout->blockBoundingRect(block).height(),
                     pieces->Height() + (block.next().isValid() ? 0 : margin));
            QCOMPARE(block.layout()->lineCount(), 0);
        }
        // Counted in a second walk, since the first one can still change line counts by settling
        // pieces. A plain text layout gives its document height in lines, not pixels.
        int lines = 0;
        for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
            lines += block.lineCount();
        }
        QCOMPARE(page.layout->documentSize().height(), qreal(lines));
    }

  private slots:
    // Typing, deleting, Enter and Backspace across blocks, undo and redo, a new width and a new
    // font: after each, every block is laid out as above, and the text is the document's own.
    void everyEditLeavesTheBlocksLaidOut() {
        Document page;
        const QString longLine = Markup(200000);
        page.document.setPlainText(QStringLiteral("<html>\n") + longLine +
                                   QStringLiteral("\n</html>"));
        CheckBlocks(page, "set");
        // This is 7: the six characters of <html> and a separator.
        const int lineStart = page.document.findBlockByNumber(1).position();
        QTextCursor cursor(&page.document);
        // Moves the shared cursor, dropping any selection, and returns a copy, which edits the
        // same document.
        const auto at = [&](int position) {
            cursor.setPosition(position);
            return cursor;
        };

        at(lineStart + 100000).insertText(QStringLiteral("a"));
        CheckBlocks(page, "typed");
        at(lineStart + 30000).deletePreviousChar();
        CheckBlocks(page, "Backspace");
        cursor.setPosition(lineStart + 50000);
        cursor.setPosition(lineStart + 80000, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        CheckBlocks(page, "across pieces");
        at(lineStart + 90000).insertBlock();
        QCOMPARE(page.document.blockCount(), 4);
        CheckBlocks(page, "Enter splits the line in two long ones");
        // The split put a separator at offset 90000, so 90001 is the start of the new block and
        // Backspace there removes the separator.
        at(lineStart + 90001).deletePreviousChar();
        QCOMPARE(page.document.blockCount(), 3);
        CheckBlocks(page, "Backspace joins them");
        // Removes the separator at 6, so the long text now starts there. That is why the split
        // below is made at lineStart - 1, and it brings the block back to 7.
        at(lineStart).deletePreviousChar();
        CheckBlocks(page, "joined with the short line before");
        at(lineStart - 1).insertBlock();
        CheckBlocks(page, "split from it again");

        const QString edited = page.document.toPlainText();
        // Seven edits were made above, so 8 is enough at one step each. Setting the text reset the
        // history, so undo stops at that text.
        for (int i = 0; i < 8 && page.document.isUndoAvailable(); ++i) {
            page.document.undo();
            CheckBlocks(page, "undo");
        }
        QCOMPARE(page.document.toPlainText(),
                 QStringLiteral("<html>\n") + longLine + QStringLiteral("\n</html>"));
        while (page.document.isRedoAvailable()) {
            page.document.redo();
            CheckBlocks(page, "redo");
        }
        QCOMPARE(page.document.toPlainText(), edited);

        page.editor.resize(page.editor.width() - 150, page.editor.height());
        QCoreApplication::processEvents();
        CheckBlocks(page, "narrower");
        page.editor.setFont(Font(true));
        CheckBlocks(page, "shaped font");
    }

    // A long block deleted down to a short one goes back to Qt, and one typed or pasted past the
    // length comes here; between the two lengths it stays where it is.
    void blocksMoveBetweenQtAndPieces() {
        Document page;
        page.document.setPlainText(Markup(LongLineDocumentLayout::kLongBlock - 10));
        QVERIFY(!page.layout->LongLine(page.document.firstBlock()));
        QTextCursor cursor(&page.document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(Markup(20));
        QVERIFY(page.layout->LongLine(page.document.firstBlock()));
        CheckBlocks(page, "grown long");
        cursor.setPosition(0);
        // The block is 10 over the limit, so this leaves kLongBlock / 2 + 110 characters, which
        // must stay in pieces. Removing 1000 more leaves kLongBlock / 2 - 890, which must go back
        // to Qt.
        cursor.setPosition(LongLineDocumentLayout::kLongBlock / 2 - 100, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        QVERIFY(page.layout->LongLine(page.document.firstBlock()));
        CheckBlocks(page, "between the lengths");
        cursor.setPosition(0);
        cursor.setPosition(1000, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        QVERIFY(!page.layout->LongLine(page.document.firstBlock()));
        CheckBlocks(page, "short again");
        page.document.undo();
        CheckBlocks(page, "undone");
    }

    // A page of ordinary lines is laid out as QPlainTextDocumentLayout lays it out.
    void shortLinesAreQtsOwn() {
        Document page;
        // Needs the same font, wrapping and size as the page's editor, or the rows would break
        // elsewhere.
        QPlainTextEdit editor;
        editor.setFont(Font(false));
        editor.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        editor.resize(page.editor.size());
        editor.show();
        QCoreApplication::processEvents();
        QTextDocument& plain = *editor.document();
        QString text;
        for (int i = 0; i < 300; ++i) {
            text += Markup(i * 7 % 500, i) + u'\n';
        }
        page.document.setPlainText(text);
        plain.setPlainText(text);
        for (QTextBlock ours = page.document.firstBlock(), theirs = plain.firstBlock();
             ours.isValid(); ours = ours.next(), theirs = theirs.next()) {
            QVERIFY(!page.layout->LongLine(ours));
            QCOMPARE(page.layout->blockBoundingRect(ours),
                     plain.documentLayout()->blockBoundingRect(theirs));
        }
    }
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::LongLineDocumentLayoutTest)
#include "long_line_document_layout_test.moc"
