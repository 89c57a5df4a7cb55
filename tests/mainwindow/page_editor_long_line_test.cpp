#include <QClipboard>
#include <QMenu>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

#include "mainwindow/flat_style.h"
#include "mainwindow/long_line_document_layout.h"
#include "mainwindow/page_editor.h"
#include "random_markup.h"

#include <memory>

namespace tarnwick {
namespace {

QString Markup(int length, int seed = 5) {
    return RandomMarkup(length, seed);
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

// As an input method without composing, or a keyboard layout, types characters QTest has no key
// for.
void TypeText(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(widget, &release);
    }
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

    // A paste that makes a line long, onto an empty last line after short ones, the caret
    // scrolled to through the pieces; and onto the empty line after a page that ends in a line
    // break.
    void pasteThatMakesALineLong() {
        const QString line = Markup(150000);
        const QString pages[] = {QString(), QStringLiteral("<p>a</p>\n")};
        for (const QString& page : pages) {
            auto editor = Editor(page);
            QGuiApplication::clipboard()->setText(line);
            QTest::keyClick(editor.get(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(editor.get(), Qt::Key_V, Qt::ControlModifier);
            QGuiApplication::clipboard()->setText(QStringLiteral("short line one\nshort two\n"));
            QTest::keyClick(editor.get(), Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(editor.get(), Qt::Key_End, Qt::ControlModifier);
            QGuiApplication::clipboard()->setText(line);
            QTest::keyClick(editor.get(), Qt::Key_V, Qt::ControlModifier);
            QCoreApplication::processEvents();
            const QString expected =
                page + line + QStringLiteral("short line one\nshort two\n") + line;
            QCOMPARE(editor->toPlainText(), expected);
            QCOMPARE(editor->textCursor().position(), int(expected.size()));
            QVERIFY(editor->viewport()->rect().contains(CaretRectangle(*editor).center()));
            QTest::keyClick(editor.get(), Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(editor->toPlainText(), expected.chopped(line.size()));
        }
    }

    // Undo back through edits in a 2 MB line, over the Chinese typed into a selection, the line
    // split and joined: each step's rows are laid out before the view uses them.
    void undoThroughEditsInAHugeLine() {
        const QString line = Markup(2000000);
        auto editor = Editor(line + QStringLiteral("\n"));
        QWidget* view = editor.get();
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(view, QStringLiteral("S1"));
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(view, QStringLiteral("E1"));
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_End);
        QTest::keyClicks(view, QStringLiteral("M1"));
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(view, Qt::Key_PageUp);
        }
        QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
        TypeText(view, QStringLiteral("中文输入测试"));
        QTest::keyClick(view, Qt::Key_Backspace);
        QTest::keyClick(view, Qt::Key_Backspace);
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(view, Qt::Key_Delete);
        }
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_Backspace);
        while (editor->document()->isUndoAvailable()) {
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
            QCoreApplication::processEvents();
            QVERIFY(!editor->viewport()->grab().isNull());
        }
        QCOMPARE(editor->toPlainText(), line + QStringLiteral("\n"));
        QVERIFY(editor->viewport()->rect().contains(CaretRectangle(*editor).center()));
    }

    // Characters typed one after another are one undo step, in a long line as in a short one;
    // Enter, a move elsewhere or a paste begins the next.
    void typedCharactersUndoTogether() {
        const QString line = Markup(200000);
        for (const QString& text : {line, QStringLiteral("<p>short</p>")}) {
            auto editor = Editor(text);
            QWidget* view = editor.get();
            QTest::keyClicks(view, QStringLiteral("ABCD"));
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(editor->toPlainText(), text);
            QTest::keyClicks(view, QStringLiteral("AB"));
            QTest::keyClick(view, Qt::Key_Return);
            QTest::keyClicks(view, QStringLiteral("CD"));
            QTest::keyClick(view, Qt::Key_End);
            QTest::keyClicks(view, QStringLiteral("EF"));
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(editor->toPlainText(), QStringLiteral("AB\nCD") + text);
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(editor->toPlainText(), QStringLiteral("AB\n") + text);
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(editor->toPlainText(), QStringLiteral("AB") + text);
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(editor->toPlainText(), text);
            QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
            QCOMPARE(editor->toPlainText(), QStringLiteral("AB") + text);
        }
    }

    // Backspace or Delete held down is undone in one step, as Qt undoes it in a short line.
    void heldDeletionsUndoTogether() {
        const QString line = Markup(200000);
        for (const QString& text : {line, QStringLiteral("<p>a short line</p>")}) {
            for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete}) {
                auto editor = Editor(text);
                QWidget* view = editor.get();
                QTest::keyClick(view, Qt::Key_Right);
                QTest::keyClick(view, Qt::Key_Right);
                QTest::keyClick(view, Qt::Key_Right);
                QTest::keyClick(view, Qt::Key_Right);
                for (int i = 0; i < 3; ++i) {
                    QTest::keyClick(view, key);
                }
                QCOMPARE(editor->toPlainText().size(), text.size() - 3);
                QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
                QCOMPARE(editor->toPlainText(), text);
            }
        }
    }

    // Random keys, pastes of long and short texts, undo and redo over short lines and long ones,
    // which joins, splits and pastes take across the lengths where a line is laid out in pieces
    // or whole: the text is always what the keys make of it, and undoing everything gives the
    // page back.
    void randomKeysKeepTheText() {
        const QString page = QStringLiteral("<p>a</p>\n") + Markup(70000, 3) +
                             QStringLiteral("\n<b>b</b>\n\n") + Markup(40000, 4) +
                             QStringLiteral("\n") + Markup(120000, 6) + QStringLiteral("\nend");
        auto editor = Editor(page);
        QWidget* view = editor.get();
        const QString pastes[] = {Markup(30000, 8), QStringLiteral("short\npaste\n"),
                                  QStringLiteral("x"), Markup(70000, 9) + QStringLiteral("\n")};
        const Qt::Key moves[] = {Qt::Key_Left,   Qt::Key_Right,    Qt::Key_Up,   Qt::Key_Down,
                                 Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
        QRandomGenerator random(2027);
        QString expected = page;
        for (int step = 0; step < 3000; ++step) {
            const QTextCursor cursor = editor->textCursor();
            const int from = cursor.selectionStart();
            const int to = cursor.selectionEnd();
            const auto replaced = [&](const QString& text) {
                expected.replace(from, to - from, text);
            };
            const int choice = int(random.bounded(100));
            if (choice < 30) {
                const QString typed(QChar(u'a' + char16_t(random.bounded(26))));
                QTest::keyClick(view, typed.at(0).toLatin1());
                replaced(typed);
            } else if (choice < 35) {
                QTest::keyClick(view, Qt::Key_Return);
                replaced(QStringLiteral("\n"));
            } else if (choice < 43) {
                QTest::keyClick(view, Qt::Key_Backspace);
                if (from != to) {
                    replaced({});
                } else if (from > 0) {
                    expected.remove(from - 1, 1);
                }
            } else if (choice < 50) {
                QTest::keyClick(view, Qt::Key_Delete);
                if (from != to) {
                    replaced({});
                } else {
                    expected.remove(from, 1);
                }
            } else if (choice < 55) {
                const QString& text = pastes[random.bounded(int(std::size(pastes)))];
                QGuiApplication::clipboard()->setText(text);
                QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
                replaced(text);
            } else if (choice < 63) {
                QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
                expected = editor->toPlainText();
            } else if (choice < 67) {
                QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
                expected = editor->toPlainText();
            } else {
                const Qt::Key key = moves[random.bounded(int(std::size(moves)))];
                const int kind = int(random.bounded(6));
                const Qt::KeyboardModifiers modifiers =
                    kind == 0                                                  ? Qt::ShiftModifier
                    : kind == 1 && (key == Qt::Key_Home || key == Qt::Key_End) ? Qt::ControlModifier
                                                                               : Qt::NoModifier;
                QTest::keyClick(view, key, modifiers);
            }
            if (step % 50 == 0) {
                QCoreApplication::processEvents();
            }
            QCOMPARE(editor->document()->characterCount(), int(expected.size()) + 1);
            if (step % 100 == 0) {
                QCOMPARE(editor->toPlainText(), expected);
            }
        }
        QCOMPARE(editor->toPlainText(), expected);
        while (editor->document()->isUndoAvailable()) {
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        }
        QCOMPARE(editor->toPlainText(), page);
    }

    // The context menu's undo and redo of a cut that took a line under the length of a long one
    // and back, with the caret in the line and the line below the view.
    void contextMenuUndoOfALongLine() {
        const QString line = Markup(100000);
        auto editor = Editor(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\n") + line);
        const int start = editor->document()->lastBlock().position();
        QTextCursor selected(editor->document());
        selected.setPosition(start + 10000);
        selected.setPosition(start + 90000, QTextCursor::KeepAnchor);
        editor->ShowCaret(selected);
        QTest::keyClick(editor.get(), Qt::Key_Delete);
        QTest::keyClick(editor.get(), Qt::Key_Home, Qt::ControlModifier);
        const auto fromMenu = [&](const char* name) {
            QMenu* menu = nullptr;
            QTimer::singleShot(0, editor.get(), [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu);
                for (QAction* action : menu->actions()) {
                    if (action->objectName() == QLatin1StringView(name)) {
                        menu->close();
                        action->trigger();
                    }
                }
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                                    editor->viewport()->mapToGlobal(QPoint(20, 20)));
            QCoreApplication::sendEvent(editor->viewport(), &event);
            QTRY_VERIFY(menu);
        };
        fromMenu("edit-undo");
        fromMenu("edit-redo");
        fromMenu("edit-undo");
        QCOMPARE(editor->document()->lastBlock().length(), 100001);
        QVERIFY(editor->viewport()->rect().contains(CaretRectangle(*editor).center()));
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
