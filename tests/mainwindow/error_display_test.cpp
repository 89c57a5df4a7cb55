/*
 * Checks how a failure reaches the user: RunHandler runs a command and shows its error in a modal
 * message box, with the text finished by WithFullStop. The box blocks its caller until it is
 * closed, so a test queues a zero timer before it calls RunHandler. The timer fires inside the
 * box's own event loop, reads the box and clicks OK, after which RunHandler returns and the test
 * compares what was read.
 */
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "fileio/file_messages.h"
#include "mainwindow/editor_text.h"
#include "mainwindow/error_display.h"
#include "mainwindow/main_window.h"
#include "mainwindow/window_controls.h"

namespace tarnwick {
namespace {

// Copies of what the box showed, since the comparisons run after it has closed. The defaults
// differ from the values expected, so a box that was never read cannot pass.
struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool modal = false;
};

// Reads the message box that the next modal loop opens, then closes it with OK.
void CloseNextBoxInto(ShownBox& shown) {
    // Call this before the code that opens the box. The struct is held by reference, so it must
    // still exist when the timer fires.
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        shown = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                 box->isModal()};
        // Without this click the modal loop would not end, and the test would hang in the call
        // that opened the box.
        box->button(QMessageBox::Ok)->click();
    });
}

}  // namespace

class ErrorDisplayTest : public QObject {
    Q_OBJECT

  private slots:
    void fullStopIsAddedAfterCharactersThatSortAfterIt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The last character is compared with the full stop, U+002E. Here it is "r", U+0072, which
        // sorts after it, so a full stop is added.
        QTest::newRow("letter") << "Stream write error"
                                << "Stream write error.";
        QTest::newRow("full stop already") << "Done."
                                           << "Done.";
        QTest::newRow("closing quote sorts before") << "Cannot open \"x\""
                                                    << "Cannot open \"x\"";
        // The slash, U+002F, is the very next character after the full stop, and the hyphen
        // further down, U+002D, the one just before it. Together they pin the limit from both
        // sides.
        QTest::newRow("slash sorts after") << "a/"
                                           << "a/.";
        QTest::newRow("question mark sorts after") << "Why?"
                                                   << "Why?.";
        QTest::newRow("closing bracket sorts before") << "(x)"
                                                      << "(x)";
        QTest::newRow("hyphen sorts before") << "a-"
                                             << "a-";
        QTest::newRow("blank sorts before") << "a "
                                            << "a ";
        // Chinese characters sort far above U+002E, so they get the ASCII full stop as well.
        QTest::newRow("Chinese") << "无法打开"
                                 << "无法打开.";
        // There is no last character to compare, and the text must stay empty.
        QTest::newRow("empty") << ""
                               << "";
    }
    void fullStopIsAddedAfterCharactersThatSortAfterIt() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(WithFullStop(text), shown);
    }

    void errorShowsABoxAndTheLoopGoesOn() {
        TForm1 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        ShownBox shown;
        CloseNextBoxInto(shown);
        RunHandler(&window, [] {
            return FileResult<>(Failure(QStringLiteral("无法创建文件 \"/x\"。没有权限")));
        });
        QCOMPARE(shown.title, QStringLiteral("Tarnwick"));
        // Only the end of the text counts: the "。" in the middle is left alone, and "限" at the end
        // gets the full stop.
        QCOMPARE(shown.text, QStringLiteral("无法创建文件 \"/x\"。没有权限."));
        QCOMPARE(shown.icon, QMessageBox::Critical);
        QCOMPARE(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(shown.modal);

        // The window stays and handles the next click, also a second error.
        QVERIFY(window.isVisible());
        Controls(window).Memo1->setPlainText("a");
        QTest::mouseClick(Controls(window).FlatButton1, Qt::LeftButton);
        QVERIFY(EditorText(*Controls(window).Memo2).contains("document.writeln(\"a\");"));
        // The reader works for one box only, so the second error needs a new one. It overwrites
        // every field of the struct.
        CloseNextBoxInto(shown);
        RunHandler(&window,
                   [] { return FileResult<>(Failure(QStringLiteral("Stream write error"))); });
        QCOMPARE(shown.text, QStringLiteral("Stream write error."));
        QVERIFY(window.isVisible());
    }

    // A line of a page or a file name is shown and copied as written, never read as markup.
    void markupInTheTextIsShownAsWritten_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("a refused line")
            << "Line 6: echo \"<p class=\\\"greeting\\\">你好</p>\\n\"; "
               "is not a literal";
        QTest::newRow("a file name") << "Cannot open file \"a<b>c.html\". No such file";
        // Read as markup, this would show "<&" and a real line break in place of the characters
        // written.
        QTest::newRow("an entity") << "&lt;&amp; and a <br> break";
    }
    void markupInTheTextIsShownAsWritten() {
        QFETCH(QString, text);
        TForm1 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Starts at a value the test must not end with, so the comparison below passes only if the
        // timer really read the box.
        Qt::TextFormat format = Qt::RichText;
        QString label;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            format = box->textFormat();
            // What the label draws, and gives when its text is selected and copied.
            for (auto* shown : box->findChildren<QLabel*>()) {
                // A message box can hold other labels, such as the one for its icon, so the text's
                // label is picked by its first four characters. The full stop is added at the end
                // and does not disturb the match.
                if (shown->text().startsWith(text.left(4))) {
                    label = shown->text();
                    QCOMPARE(shown->textFormat(), Qt::PlainText);
                }
            }
            box->button(QMessageBox::Ok)->click();
        });
        RunHandler(&window, [&text] { return FileResult<>(Failure(text)); });
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(label, WithFullStop(text));
    }
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::ErrorDisplayTest)
#include "error_display_test.moc"
