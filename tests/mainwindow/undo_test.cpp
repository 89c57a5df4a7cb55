#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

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

    // Past the budget each step keeps the text it replaced aside, in a temporary file or, where
    // none can be written, in memory; the editor's history is made again once undos and redos
    // have left much text behind in it. Either way every undo and redo gives back the text, its
    // kept line breaks and its encodings exactly: a Save writes the same bytes.
    void stepsPastTheBudgetRoundTrip_data() {
        QTest::addColumn<QByteArray>("temporaryFolder");
        QTest::addColumn<bool>("eventsBetween");  // the history may be made again in between
        QTest::newRow("temporary file, history made again") << QByteArray() << true;
        QTest::newRow("no temporary folder, kept in memory, one step after another")
            << QByteArray("/nonexistent/tarnwick-undo") << false;
    }
    void stepsPastTheBudgetRoundTrip() {
        QFETCH(QByteArray, temporaryFolder);
        QFETCH(bool, eventsBetween);
        const QByteArray oldFolder = qgetenv("TMPDIR");
        const auto restoreFolder = qScopeGuard([&] { qputenv("TMPDIR", oldFolder); });
        QTemporaryDir dir;
        if (!temporaryFolder.isEmpty()) {
            qputenv("TMPDIR", temporaryFolder);
        }
        const auto& controls = Controls(*window_);
        FileCommands& files = window_->Files();
        // 你好 in GBK, CR LF line ends: the editor shows neither as they are stored. The lines
        // are long, as the editor lays out few lines faster than many.
        const QByteArray line =
            "<p>" + QByteArray("\xC4\xE3\xBA\xC3 \"x\" ").repeated(400) + "</p>\r\n";
        const QString path = dir.filePath("page.html");
        {
            QFile page(path);
            QVERIFY(page.open(QIODevice::WriteOnly));
            // Over 2,800 characters a line.
            page.write(line.repeated(kUndoBudgetCharacters / 2800 + 1));
        }
        const auto saved = [&]() -> std::optional<QByteArray> {
            const QString target = dir.filePath("script.txt");
            QFile::remove(target);
            if (!files.SaveFile(target)) {
                return std::nullopt;
            }
            QFile script(target);
            return script.open(QIODevice::ReadOnly) ? std::optional(script.readAll())
                                                    : std::nullopt;
        };
        const auto settle = [&] {
            for (int round = 0; eventsBetween && round < 3; ++round) {
                QCoreApplication::processEvents();
            }
        };
        const auto press = [&](QPlainTextEdit* editor, bool redo) {
            editor->setFocus();
            QTest::keyClick(editor, Qt::Key_Z,
                            redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
            settle();
        };

        const QString emptyScript = EditorText(*controls.Memo2);
        const Charset emptyScriptEncoding = files.ScriptEncoding();
        QVERIFY(files.ImportFile(path));
        settle();
        const QString page = files.SourceText();
        const TextEncoding pageEncoding = files.PageEncoding();
        QVERIFY(controls.Memo1->document()->characterCount() > kUndoBudgetCharacters);
        QVERIFY(page.contains(u"\r\n<p>你好"_qs));
        controls.FlatButton1->click();
        settle();
        const QString script = EditorText(*controls.Memo2);
        const Charset scriptEncoding = files.ScriptEncoding();
        const std::optional<QByteArray> scriptBytes = saved();
        QVERIFY(scriptBytes && scriptBytes->contains("\r\n"));
        press(controls.Memo2, false);  // the Convert
        QVERIFY(EditorText(*controls.Memo2) == emptyScript);
        QCOMPARE(files.ScriptEncoding(), emptyScriptEncoding);
        press(controls.Memo2, true);
        QVERIFY(EditorText(*controls.Memo2) == script);
        QCOMPARE(files.ScriptEncoding(), scriptEncoding);
        QVERIFY(saved() == scriptBytes);

        controls.FlatButton4->click();
        settle();
        QVERIFY(controls.Memo2->document()->isEmpty());
        press(controls.Memo2, false);  // the Clear
        QVERIFY(EditorText(*controls.Memo2) == script);
        QCOMPARE(files.ScriptEncoding(), scriptEncoding);
        QVERIFY(saved() == scriptBytes);
        // The history before a step past the budget is gone.
        press(controls.Memo2, false);
        QVERIFY(EditorText(*controls.Memo2) == script);
        press(controls.Memo2, true);
        QVERIFY(controls.Memo2->document()->isEmpty());
        press(controls.Memo2, false);
        QVERIFY(saved() == scriptBytes);

        press(controls.Memo1, false);  // the Import
        QVERIFY(controls.Memo1->document()->isEmpty());
        QVERIFY(files.PageEncoding().charset != pageEncoding.charset);
        press(controls.Memo1, true);
        QVERIFY(files.SourceText() == page);
        QCOMPARE(files.PageEncoding().charset, pageEncoding.charset);
        // Typed after the step, undone before it and redone: the history holds both.
        controls.Memo1->moveCursor(QTextCursor::Start);
        QTest::keyClicks(controls.Memo1, "ab");
        settle();
        press(controls.Memo1, false);
        press(controls.Memo1, false);
        QVERIFY(controls.Memo1->document()->isEmpty());
        press(controls.Memo1, true);
        press(controls.Memo1, true);
        QVERIFY(files.SourceText() == u"ab"_qs + page);
    }

    // A script whose lines end differently (a heredoc's page keeps the page's own line ends)
    // comes back from an undone Clear with each of them, as Save writes it.
    void undoneClearKeepsTheScriptsLineBreaks() {
        QTemporaryDir dir;
        FileCommands& files = window_->Files();
        const QString target = dir.filePath("script.txt");
        const auto saved = [&] {
            QFile::remove(target);
            QFile script(target);
            return files.SaveFile(target) && script.open(QIODevice::ReadOnly) ? script.readAll()
                                                                              : QByteArray();
        };
        files.ShowOutput(u"<?php\r\necho <<<X\n<p>\r</p>\nX;\r\n?>"_qs, Charset::Utf8);
        const QByteArray script = saved();
        QCOMPARE(script, QByteArray("<?php\r\necho <<<X\n<p>\r</p>\nX;\r\n?>"));
        Controls(*window_).FlatButton4->click();
        QPlainTextEdit* output = Controls(*window_).Memo2;
        output->setFocus();
        QTest::keyClick(output, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(saved(), script);
        QTest::keyClick(output, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(output->document()->isEmpty());
    }

    // Clear empties the output editor only, so each editor's Ctrl+Z and Ctrl+Y walk its own
    // history: in the source editor a key typed before the Clear, in the output editor the Clear
    // and then a key typed into the script before it, each one step. The page imported with
    // CR LF keeps them throughout, and the script brought back saves as it was before the Clear.
    void clearLeavesEachEditorsHistoryItsOwn_data() {
        QTest::addColumn<QByteArray>("pageFile");
        QTest::newRow("LF page") << QByteArray("<html>\n<p>one</p>\n</html>\n");
        QTest::newRow("CR LF page") << QByteArray("<html>\r\n<p>one</p>\r\n</html>\r\n");
    }
    void clearLeavesEachEditorsHistoryItsOwn() {
        QFETCH(QByteArray, pageFile);
        const auto& controls = Controls(*window_);
        FileCommands& files = window_->Files();
        QTemporaryDir dir;
        const QString path = dir.filePath("page.html");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pageFile);
        }
        const auto saved = [&] {
            const QString target = dir.filePath("script.txt");
            QFile::remove(target);
            QFile script(target);
            return files.SaveFile(target) && script.open(QIODevice::ReadOnly) ? script.readAll()
                                                                              : QByteArray();
        };
        const auto press = [](QPlainTextEdit* editor, bool redo) {
            QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(200, 5));
            QTest::keyClick(editor, redo ? Qt::Key_Y : Qt::Key_Z, Qt::ControlModifier);
        };
        QVERIFY(files.ImportFile(path));
        const QString page = files.SourceText();
        QCOMPARE(page, QString::fromLatin1(pageFile));
        controls.FlatButton1->click();
        const QByteArray script = saved();
        // A key typed at the start of each editor, the source's before the Convert's script.
        controls.Memo1->setFocus();
        controls.Memo1->moveCursor(QTextCursor::Start);
        QTest::keyClicks(controls.Memo1, "Y");
        const QString typedPage = files.SourceText();
        QCOMPARE(typedPage, u"Y"_qs + page);
        controls.Memo2->setFocus();
        controls.Memo2->moveCursor(QTextCursor::Start);
        QTest::keyClicks(controls.Memo2, "Y");
        const QString typedScript = EditorText(*controls.Memo2);
        const QByteArray typedScriptBytes = saved();
        QCOMPARE(typedScriptBytes, "Y" + script);

        QTest::mouseClick(controls.FlatButton4, Qt::LeftButton);
        QVERIFY(controls.Memo2->document()->isEmpty());
        QVERIFY(files.SourceText() == typedPage);

        press(controls.Memo1, false);
        QVERIFY(files.SourceText() == page);
        QVERIFY(controls.Memo2->document()->isEmpty());
        press(controls.Memo1, true);
        QVERIFY(files.SourceText() == typedPage);
        press(controls.Memo1, true);  // nothing more to redo there
        QVERIFY(files.SourceText() == typedPage);
        QVERIFY(controls.Memo2->document()->isEmpty());

        press(controls.Memo2, false);  // the Clear
        QVERIFY(EditorText(*controls.Memo2) == typedScript);
        QCOMPARE(saved(), typedScriptBytes);
        press(controls.Memo2, false);  // the key
        QCOMPARE(saved(), script);
        press(controls.Memo2, true);
        QCOMPARE(saved(), typedScriptBytes);
        press(controls.Memo2, true);
        QVERIFY(controls.Memo2->document()->isEmpty());
        QVERIFY(files.SourceText() == typedPage);
    }

  private:
    std::unique_ptr<TForm1> window_;
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::UndoTest)
#include "undo_test.moc"
