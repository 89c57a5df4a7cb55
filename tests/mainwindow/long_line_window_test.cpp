#include <QAction>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

#include "mainwindow/editor_text.h"
#include "mainwindow/main_window.h"
#include "mainwindow/window_controls.h"

namespace tarnwick {
namespace {

void CloseTheNextMessageBox() {
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        box->button(QMessageBox::Ok)->click();
    });
}

bool CaretShown(const QPlainTextEdit& editor) {
    const QRect caret = editor.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return editor.viewport()->rect().contains(caret.center());
}

}  // namespace

// The window's editors with a line far longer than Qt lays out on every key.
class LongLineWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        window_ = std::make_unique<TForm1>();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The editors take their font after the first paint.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
        }
    }
    void cleanup() { window_.reset(); }

    // The refused construct deep in a long line below the view is selected and scrolled to, and
    // the lower editor keeps its text.
    void theReverseSelectsAConstructInALongLine() {
        QString script;
        for (int i = 0; i < 30; ++i) {
            script += QStringLiteral("print \"<p>%1</p>\\n\";\n").arg(i);
        }
        const QString literal(150000, u'a');
        script += QStringLiteral("print \"") + literal + QStringLiteral(" $name ") + literal +
                  QStringLiteral("\\n\";");
        QPlainTextEdit& source = *Controls(*window_).Memo1;
        source.setPlainText(script);
        Controls(*window_).Memo2->setPlainText(QStringLiteral("kept"));
        CloseTheNextMessageBox();
        Controls(*window_).MenuItem1->trigger();
        QCOMPARE(EditorText(*Controls(*window_).Memo2), QStringLiteral("kept"));
        QCOMPARE(source.textCursor().selectedText(), QStringLiteral("$name"));
        QCOMPARE(source.textCursor().selectionStart(), script.indexOf(QStringLiteral("$name")));
        QVERIFY(CaretShown(source));
        QCOMPARE(source.toPlainText(), script);
    }

    // Typing at the end of a 2 MB one-line page, and moving about it, changes only what was
    // typed; Convert reads the text as typed.
    void typingInATwoMegabyteLine() {
        QPlainTextEdit& page = *Controls(*window_).Memo1;
        const QString line = QStringLiteral("<p class=\"a\">页面 &amp; text</p> ").repeated(60000);
        page.setPlainText(line);
        page.setFocus();
        QTest::keyClick(&page, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(CaretShown(page));
        QTest::keyClicks(&page, QStringLiteral("<b>x</b>"));
        for (const Qt::Key key : {Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_Down,
                                  Qt::Key_PageDown, Qt::Key_End}) {
            QTest::keyClick(&page, key);
            QVERIFY(CaretShown(page));
        }
        QCOMPARE(page.toPlainText(), line + QStringLiteral("<b>x</b>"));
        QCOMPARE(EditorText(page), line + QStringLiteral("<b>x</b>"));
        QTest::keyClick(&page, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(page.toPlainText(), line);
        QTest::keyClick(&page, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(page.toPlainText(), line + QStringLiteral("<b>x</b>"));
    }

  private:
    std::unique_ptr<TForm1> window_;
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::LongLineWindowTest)
#include "long_line_window_test.moc"
