#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "mainwindow/editor_text.h"
#include "mainwindow/file_commands.h"
#include "mainwindow/main_window.h"
#include "mainwindow/undo_budget.h"
#include "mainwindow/window_controls.h"

namespace tarnwick {

// Import, Clear and Convert replace an editor's text as one undo step, so that Ctrl+Z in that
// editor brings back what the user had, hand edits included.
class UndoTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        window_ = std::make_unique<TForm1>();
        window_->show();
        QApplication::setActiveWindow(window_.get());
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    void cleanup() { window_.reset(); }

    void ctrlZBringsTheTextBack_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("output");  // the editor the command fills
        QTest::newRow("Import") << "import" << false;
        QTest::newRow("Clear") << "clear" << true;
        QTest::newRow("Convert") << "convert" << true;
    }
    void ctrlZBringsTheTextBack() {
        QFETCH(QString, command);
        QFETCH(bool, output);
        QPlainTextEdit* editor = output ? Controls(*window_).Memo2 : Controls(*window_).Memo1;
        Controls(*window_).Memo1->setPlainText("<p>typed</p>");
        Controls(*window_).Memo2->setPlainText("an edited script");
        // A hand edit, so that the text to bring back is not only what a command put there.
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, " and more");
        const QString before = EditorText(*editor);

        QTemporaryDir dir;
        if (command == QStringLiteral("import")) {
            const QString path = dir.filePath("page.html");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<p>imported</p>\n");
            file.close();
            window_->Files().ImportFile(path);
        } else {
            QTest::mouseClick(command == QStringLiteral("clear") ? Controls(*window_).FlatButton4
                                                                 : Controls(*window_).FlatButton1,
                              Qt::LeftButton);
        }
        QVERIFY(EditorText(*editor) != before);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(EditorText(*editor), before);
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(EditorText(*editor) != before);
    }

    // The history keeps a bounded amount of text, but always the recent steps: every Convert of
    // a small page, and the last one of a page whose scripts pass the budget.
    void recentConvertsUndo_data() {
        QTest::addColumn<qsizetype>("pageCharacters");
        QTest::addColumn<int>("stepsBack");
        QTest::newRow("small page, every step") << qsizetype{100} << 3;
        QTest::newRow("page past the budget, the last step") << kUndoBudgetCharacters * 3 / 4 << 1;
    }
    void recentConvertsUndo() {
        QFETCH(qsizetype, pageCharacters);
        QFETCH(int, stepsBack);
        const auto& controls = Controls(*window_);
        const QString line = QStringLiteral("<p class=\"x\">hi</p>\n");
        controls.Memo1->setPlainText(line.repeated(pageCharacters / line.size() + 1));
        QStringList scripts{EditorText(*controls.Memo2)};
        for (QAbstractButton* option : {controls.FlatRadioButton1, controls.FlatRadioButton3,
                                        controls.FlatRadioButton5, controls.FlatRadioButton2}) {
            option->click();
            controls.FlatButton1->click();
            scripts.append(EditorText(*controls.Memo2));
        }
        controls.Memo2->setFocus();
        for (int back = 1; back <= stepsBack; ++back) {
            QTest::keyClick(controls.Memo2, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY2(EditorText(*controls.Memo2) == scripts[scripts.size() - 1 - back],
                     qPrintable(QStringLiteral("undo %1").arg(back)));
        }
        QTest::keyClick(controls.Memo2, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(EditorText(*controls.Memo2) == scripts[scripts.size() - stepsBack]);
    }

  private:
    std::unique_ptr<TForm1> window_;
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::UndoTest)
#include "undo_test.moc"
