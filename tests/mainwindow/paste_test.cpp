#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <QtTest>

#include <memory>

#include "mainwindow/editor_text.h"
#include "mainwindow/main_window.h"
#include "mainwindow/window_controls.h"

namespace tarnwick {

// A page pasted into the source editor is taken as it was copied, as an imported file is: its
// CR LF, lone CR and the characters the editor shows as line breaks reach Convert unchanged,
// also once the paste is undone and redone.
class PasteTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<TForm1> window_;

    QPlainTextEdit& Source() { return *Controls(*window_).Memo1; }
    void Paste(const QString& text) {
        QApplication::clipboard()->setText(text);
        Source().setFocus();
        Source().paste();
    }

  private slots:
    void init() {
        window_ = std::make_unique<TForm1>();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() { window_.reset(); }

    void aWholePastedPageKeepsItsLineEnds_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("CR LF") << u"line one\r\nline two\r\n\r\nlast\r\n"_qs;
        QTest::newRow("mixed, no final break") << u"a\r\nb\rc\nd"_qs;
        QTest::newRow("paragraph and noncharacters") << u"x\u2029y\uFDD0z\uFDD1\r\n"_qs;
    }
    void aWholePastedPageKeepsItsLineEnds() {
        QFETCH(QString, page);
        Paste(page);
        QCOMPARE(window_->Files().SourceText(), page);
        QCOMPARE(Source().textCursor().position(), EditorText(Source()).size());
        // Over the whole text too; undo and redo bring back each text as it was given.
        Source().selectAll();
        Paste(u"other\rtext"_qs);
        QCOMPARE(window_->Files().SourceText(), u"other\rtext"_qs);
        Source().undo();
        QCOMPARE(window_->Files().SourceText(), page);
        Source().redo();
        QCOMPARE(window_->Files().SourceText(), u"other\rtext"_qs);
        Source().undo();
        QCOMPARE(window_->Files().SourceText(), page);
    }

    // Into a text, a paste is an edit like typing.
    void aPasteIntoTheTextIsAnEdit() {
        Paste(u"ab\r\n"_qs);
        QTextCursor cursor = Source().textCursor();
        cursor.setPosition(1);
        Source().setTextCursor(cursor);
        Paste(u"X"_qs);
        QCOMPARE(window_->Files().SourceText(), u"aXb\r\n"_qs);
    }

    // Copying (and the X11 primary selection, which selecting offers) gives the selection's text
    // as Qt's own copy of it would read, in both editors.
    void aCopyGivesTheSelectionsPlainText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");  // -1: the end
        const QString odd = u"a\u00A0b\u2028c\td\n\n中文\r\ne"_qs;
        QTest::newRow("all") << odd << 0 << -1;
        QTest::newRow("across a line break") << odd << 3 << 9;
        QTest::newRow("within a line") << odd << 1 << 3;
    }
    void aCopyGivesTheSelectionsPlainText() {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, to);
        for (QPlainTextEdit* editor : {Controls(*window_).Memo1, Controls(*window_).Memo2}) {
            editor->setPlainText(text);
            QTextCursor cursor(editor->document());
            cursor.setPosition(from);
            cursor.setPosition(to < 0 ? editor->document()->characterCount() - 1 : to,
                               QTextCursor::KeepAnchor);
            editor->setTextCursor(cursor);
            QApplication::clipboard()->clear();
            editor->copy();
            const QMimeData* copied = QApplication::clipboard()->mimeData();
            QVERIFY(copied != nullptr && copied->hasText());
            QCOMPARE(copied->text(), QTextDocumentFragment(cursor).toPlainText());
        }
    }
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::PasteTest)
#include "paste_test.moc"
