#include <QClipboard>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

#include "mainwindow/flat_style.h"
#include "mainwindow/long_line_document_layout.h"
#include "mainwindow/page_editor.h"

#include <memory>

namespace tarnwick {
namespace {

QString Markup(int length, int seed = 5) {
    QRandomGenerator random{quint32(seed)};
    static const QStringList words = {QStringLiteral("<div"), QStringLiteral("class=\"a\">"),
                                      QStringLiteral("页面"), QStringLiteral("&amp;"),
                                      QStringLiteral("</p>"), QStringLiteral("href=\"/a/b.html\"")};
    QString text;
    while (text.size() < length) {
        text += words[int(random.bounded(qint64(words.size())))];
        text += QString(int(random.bounded(3)), u' ');
    }
    text.truncate(length);
    return text;
}

std::unique_ptr<PageEditor> Editor(const QString& text, bool pieced = true) {
    auto editor = std::make_unique<PageEditor>();
    if (pieced) {
        editor->LayOutLongLinesInPieces();
    }
    QFont font = EditorFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    editor->setFont(font);
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor->resize(633, 185);
    editor->setPlainText(text);
    editor->show();
    QCoreApplication::processEvents();
    return editor;
}

const LongLineLayout& Pieces(const PageEditor& editor, const QTextBlock& block) {
    const auto* layout =
        static_cast<const LongLineDocumentLayout*>(editor.document()->documentLayout());
    return *layout->LongLine(block);
}

void Place(PageEditor& editor, int position, int anchor = -1) {
    QTextCursor cursor(editor.document());
    cursor.setPosition(anchor < 0 ? position : anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
}

QRect CaretRectangle(const PageEditor& editor) {
    return editor.inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

}  // namespace

class PageEditorLongLineTest : public QObject {
    Q_OBJECT

  private slots:
    // Keys at the line's start, a piece boundary, its middle and its end change the text exactly
    // as they change a string, and undo and redo (Ctrl+Y too) bring each step back.
    void editsMatchTheTextAndUndo() {
        const QString line = Markup(200000);
        auto editor = Editor(QStringLiteral("<html>\n") + line + QStringLiteral("\n</html>"));
        QString expected = editor->toPlainText();
        const QTextBlock block = editor->document()->findBlockByNumber(1);
        const int boundary = block.position() + Pieces(*editor, block).PieceStart(1);
        const int places[] = {block.position(), boundary, block.position() + 100000,
                              block.position() + int(line.size())};
        QStringList steps;
        for (const int place : places) {
            Place(*editor, place);
            QTest::keyClicks(editor.get(), QStringLiteral("xy"));
            expected.insert(place, QStringLiteral("xy"));
            QCOMPARE(editor->toPlainText(), expected);
            QTest::keyClick(editor.get(), Qt::Key_Backspace);
            expected.remove(place + 1, 1);
            QTest::keyClick(editor.get(), Qt::Key_Left);
            QTest::keyClick(editor.get(), Qt::Key_Delete);
            expected.remove(place, 1);
            QCOMPARE(editor->toPlainText(), expected);
            QCOMPARE(editor->textCursor().position(), place);
        }
        // Enter splits the line, Backspace joins it again.
        Place(*editor, boundary);
        QTest::keyClick(editor.get(), Qt::Key_Return);
        QCOMPARE(editor->document()->blockCount(), 4);
        QTest::keyClick(editor.get(), Qt::Key_Backspace);
        QCOMPARE(editor->toPlainText(), expected);
        QTest::keyClick(editor.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->document()->blockCount(), 4);
        QTest::keyClick(editor.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(editor->toPlainText(), expected);
        while (editor->document()->isUndoAvailable()) {
            QTest::keyClick(editor.get(), Qt::Key_Z, Qt::ControlModifier);
        }
        QCOMPARE(editor->toPlainText(),
                 QStringLiteral("<html>\n") + line + QStringLiteral("\n</html>"));
        // Ctrl+Delete and Ctrl+Backspace take the word Ctrl+Right and Ctrl+Left pass.
        Place(*editor, boundary);
        QTest::keyClick(editor.get(), Qt::Key_Right, Qt::ControlModifier);
        const int wordEnd = editor->textCursor().position();
        QVERIFY(wordEnd > boundary);
        Place(*editor, boundary);
        QTest::keyClick(editor.get(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(editor->toPlainText(), QString(expected).remove(boundary, wordEnd - boundary));
    }

    // A selection made by Shift+keys and by Shift+click across pieces is copied exactly.
    void selectionAcrossPiecesCopiesTheText() {
        const QString line = Markup(300000);
        auto editor = Editor(line);
        const LongLineLayout& pieces = Pieces(*editor, editor->document()->firstBlock());
        const int boundary = pieces.PieceStart(2);
        Place(*editor, boundary - 5);
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(editor.get(), Qt::Key_Right, Qt::ShiftModifier);
        }
        QTest::keyClick(editor.get(), Qt::Key_Down, Qt::ShiftModifier);
        const QTextCursor selected = editor->textCursor();
        QCOMPARE(selected.anchor(), boundary - 5);
        QVERIFY(selected.position() > boundary + 5);
        editor->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 line.mid(boundary - 5, selected.position() - boundary + 5));
        QCOMPARE(editor->toPlainText(), line);

        // Shift+click extends to where the row under the pointer has the point.
        Place(*editor, boundary);
        const QRect caret = CaretRectangle(*editor);
        QVERIFY(editor->viewport()->rect().contains(caret.center()));
        const QPoint below = caret.center() + QPoint(0, 2 * caret.height());
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::ShiftModifier, below);
        QCOMPARE(editor->textCursor().anchor(), boundary);
        QVERIFY(editor->textCursor().position() > boundary);
        QVERIFY(std::abs(CaretRectangle(*editor).center().y() - below.y()) <= caret.height());
    }

    // Dragging past the view's top scrolls it and selects on; the text copied is the line's.
    void dragSelectsAndScrolls() {
        const QString line = Markup(300000);
        auto editor = Editor(line);
        QWidget& view = *editor->viewport();
        editor->verticalScrollBar()->setValue(800);
        QCoreApplication::processEvents();
        const QPoint start(200, view.height() / 2);
        QTest::mousePress(&view, Qt::LeftButton, {}, start);
        const int anchor = editor->textCursor().position();
        QMouseEvent away(QEvent::MouseMove, QPointF(150, -10), view.mapToGlobal(QPointF(150, -10)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &away);
        QTRY_VERIFY(editor->verticalScrollBar()->value() < 795);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(150, 0));
        const QTextCursor selected = editor->textCursor();
        QCOMPARE(selected.anchor(), anchor);
        QVERIFY(selected.position() < anchor - 500);
        QVERIFY(editor->viewport()->rect().contains(CaretRectangle(*editor).center()));
        editor->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 line.mid(selected.position(), anchor - selected.position()));
        // A double click selects the word under the pointer, without the spaces after it.
        QTest::mouseDClick(&view, Qt::LeftButton, {}, start);
        const QString word = editor->textCursor().selectedText();
        QVERIFY(!word.isEmpty());
        QVERIFY(!word.back().isSpace());
        QCOMPARE(word, line.mid(editor->textCursor().selectionStart(), word.size()));
        // A third click selects the whole line; a click on the selection then puts the caret
        // where it is.
        QTest::mousePress(&view, Qt::LeftButton, {}, start);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, start);
        QCOMPARE(editor->textCursor().selectedText(), line);
        QTest::mouseClick(&view, Qt::LeftButton, {}, start);
        QVERIFY(!editor->textCursor().hasSelection());
        QVERIFY(editor->viewport()->rect().contains(CaretRectangle(*editor).center()));
    }

    // The input method's text being composed shows in a long line and is not part of the text
    // until committed.
    void composingInALongLine() {
        const QString line = Markup(200000);
        auto editor = Editor(line);
        Place(*editor, 100000);
        QInputMethodEvent composing(QStringLiteral("ni"), {});
        QCoreApplication::sendEvent(editor.get(), &composing);
        QCoreApplication::processEvents();
        QCOMPARE(editor->toPlainText(), line);
        QVERIFY(!editor->viewport()->grab().isNull());
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("你"));
        QCoreApplication::sendEvent(editor.get(), &committed);
        QCOMPARE(editor->toPlainText(), QString(line).insert(100000, QStringLiteral("你")));
        QVERIFY(editor->viewport()->rect().contains(CaretRectangle(*editor).center()));
    }

    // Home and End go to the row's ends; Up and Down keep the caret's x; PageDown and the end of
    // the line scroll it into view, however far the line goes.
    void caretMovesByRowsAndStaysInView() {
        const QString line = Markup(200000);
        auto editor = Editor(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\n") + line);
        const QTextBlock block = editor->document()->lastBlock();
        const LongLineLayout& pieces = Pieces(*editor, block);
        // The long line starts below the view: Qt's own scrolling would fail there.
        Place(*editor, block.position() + 50000);
        QTest::keyClick(editor.get(), Qt::Key_Right);
        QVERIFY(editor->viewport()->rect().contains(CaretRectangle(*editor).center()));
        const int row = pieces.RowOf(50001);
        QTest::keyClick(editor.get(), Qt::Key_Home);
        QCOMPARE(editor->textCursor().position(), block.position() + pieces.RowStart(row));
        QTest::keyClick(editor.get(), Qt::Key_End);
        const int end = pieces.RowStart(row) + pieces.RowLength(row);
        QVERIFY(editor->textCursor().position() - block.position() == end ||
                editor->textCursor().position() - block.position() == end - 1);
        const int x = CaretRectangle(*editor).x();
        QTest::keyClick(editor.get(), Qt::Key_Up);
        QCOMPARE(pieces.RowOf(editor->textCursor().positionInBlock()), row - 1);
        QTest::keyClick(editor.get(), Qt::Key_Down);
        QCOMPARE(pieces.RowOf(editor->textCursor().positionInBlock()), row);
        QVERIFY(std::abs(CaretRectangle(*editor).x() - x) < 20);
        QTest::keyClick(editor.get(), Qt::Key_PageDown);
        QVERIFY(pieces.RowOf(editor->textCursor().positionInBlock()) > row + 2);
        QVERIFY(editor->viewport()->rect().contains(CaretRectangle(*editor).center()));
        QTest::keyClick(editor.get(), Qt::Key_End, Qt::ControlModifier);
        // The scroll bar ends with the last row at the bottom, a page of rows long.
        QCoreApplication::processEvents();
        const QScrollBar& bar = *editor->verticalScrollBar();
        const int lines = editor->document()->lineCount();
        const int rowHeight = CaretRectangle(*editor).height();
        QVERIFY(bar.pageStep() >= editor->viewport()->height() / rowHeight - 1);
        QCOMPARE(bar.maximum(), lines - bar.pageStep());
        QVERIFY(bar.value() >= bar.maximum() - 1);
        QCOMPARE(editor->textCursor().position(), editor->document()->characterCount() - 1);
        QVERIFY(editor->viewport()->rect().contains(CaretRectangle(*editor).center()));
        QTest::keyClick(editor.get(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(editor->verticalScrollBar()->value(), 0);
        // Up from the long line's first row goes to the short line above.
        Place(*editor, block.position() + 3);
        QTest::keyClick(editor.get(), Qt::Key_Up);
        QCOMPARE(editor->textCursor().block().blockNumber(), block.blockNumber() - 1);
    }

    // Down from a long line scrolled into, to the short line after it, and a caret set from
    // outside into a long line below the view.
    void caretLeavesAndEntersALongLine() {
        const QString line = Markup(150000);
        auto editor = Editor(QStringLiteral("a\n") + line + QStringLiteral("\nb\nc"));
        const QTextBlock block = editor->document()->findBlockByNumber(1);
        const LongLineLayout& pieces = Pieces(*editor, block);
        Place(*editor, block.position() + pieces.RowStart(pieces.RowCount() - 2));
        QTest::keyClick(editor.get(), Qt::Key_Right);
        QTest::keyClick(editor.get(), Qt::Key_Down);
        QTest::keyClick(editor.get(), Qt::Key_Down);
        QCOMPARE(editor->textCursor().block().blockNumber(), 2);
        QVERIFY(editor->viewport()->rect().contains(CaretRectangle(*editor).center()));
        QTest::keyClick(editor.get(), Qt::Key_Up);
        QCOMPARE(editor->textCursor().block(), block);
        QVERIFY(editor->viewport()->rect().contains(CaretRectangle(*editor).center()));

        auto below = Editor(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\n") + line);
        QTextCursor cursor(below->document());
        cursor.setPosition(below->document()->characterCount() - 20);
        cursor.setPosition(below->document()->characterCount() - 1, QTextCursor::KeepAnchor);
        below->ShowCaret(cursor);
        QVERIFY(below->viewport()->rect().contains(CaretRectangle(*below).center()));
        below->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), line.right(19));
    }

    // The view draws the long line's rows where it is scrolled to, and a short page just as Qt
    // draws it.
    void drawsTheRowsScrolledTo() {
        auto pieced = Editor(QStringLiteral("<p>short</p>\n<b>page</b>"));
        auto plain = Editor(QStringLiteral("<p>short</p>\n<b>page</b>"), false);
        QCOMPARE(pieced->grab().toImage(), plain->grab().toImage());

        auto editor = Editor(Markup(200000));
        const QImage top = editor->viewport()->grab().toImage();
        editor->verticalScrollBar()->setValue(3);
        QCoreApplication::processEvents();
        const QImage scrolled = editor->viewport()->grab().toImage();
        QVERIFY(top != scrolled);
        // Scrolled three rows on, the view begins with the fourth row, with no margin above it.
        const LongLineLayout& pieces = Pieces(*editor, editor->document()->firstBlock());
        const int margin = int(editor->document()->documentMargin());
        const QRect row = pieces.RowRect(3).toAlignedRect();
        const int width = editor->viewport()->width();
        QCOMPARE(scrolled.copy(0, 0, width, row.height()),
                 top.copy(0, margin + row.top(), width, row.height()));
    }
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::PageEditorLongLineTest)
#include "page_editor_long_line_test.moc"
