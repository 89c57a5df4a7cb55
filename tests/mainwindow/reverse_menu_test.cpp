#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include "mainwindow/editor_text.h"
#include "mainwindow/file_commands.h"
#include "mainwindow/main_window.h"
#include "mainwindow/window_controls.h"

namespace tarnwick {
namespace {

using namespace Qt::StringLiterals;

// Keeps the text of the message box that comes up next and closes it with OK.
void ReadTheNextMessageBox(QString& shown) {
    // The box blocks its caller in an event loop of its own, so this has to be queued before the
    // command is triggered; the timer then fires inside that loop. The string is held by reference
    // and must live until the box has closed.
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
    });
}

}  // namespace

class ReverseMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        window_ = std::make_unique<TForm1>();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() { window_.reset(); }

    // Ctrl+Shift+R anywhere in the window; the page replaces what the lower editor held.
    void theShortcutPutsThePageInTheLowerEditor() {
        // The comment in the script prints nothing, and '\\' in single quotes is one backslash to
        // PHP, so the page ends in a single backslash.
        Controls(*window_).Memo1->setPlainText(
            "<?php\n// a comment\necho \"<p class=\\\"x\\\">hi</p>\\n\";\necho '\\\\';\n?>");
        Controls(*window_).Memo2->setPlainText("an older script");
        // Focus goes to a button to show that the shortcut does not depend on either editor having
        // it.
        Controls(*window_).FlatButton1->setFocus();
        QTest::keyClick(window_.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(EditorText(*Controls(*window_).Memo2),
                 QStringLiteral("<p class=\"x\">hi</p>\n\\"));
    }

    void theSourceEditorsMenuHoldsTheEntry() {
        Controls(*window_).Memo1->setPlainText("<%\nResponse.Write \"a\" & vbCrLf\n%>");
        // Emitting the signal stands for a right click. The handler has to return with the menu
        // still open, or the next line would find no popup.
        emit Controls(*window_).Memo1->customContextMenuRequested(QPoint(10, 10));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        QAction* entry = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("还原为原文")) {
                entry = action;
            }
        }
        QVERIFY(entry != nullptr);
        QCOMPARE(entry->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+R")));
        // The editor's own entries stay.
        QVERIFY(menu->actions().size() > 2);
        entry->trigger();
        menu->close();
        QCOMPARE(EditorText(*Controls(*window_).Memo2), QStringLiteral("a\n"));
    }

    // QtTest runs only slots without parameters, so this one is a helper and not a test. It
    // returns null if no menu opened or no entry has the text. The menu is closed before the
    // return, so callers use the action after its popup has gone.
    QAction* SourceMenuEntry(const QString& text) {
        emit Controls(*window_).Memo1->customContextMenuRequested(QPoint(10, 10));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* entry = nullptr;
        for (QAction* action : menu != nullptr ? menu->actions() : QList<QAction*>()) {
            if (action->text() == text) {
                entry = action;
            }
        }
        if (menu != nullptr) {
            menu->close();
        }
        return entry;
    }

    // "还原为模板" beside it: for a template form's script, the template that keeps its code.
    void theTemplateEntryKeepsTheCode() {
        // The loop stays as code, the text of the string becomes page text and $x becomes a <?= ?>
        // tag; the \n escape turns into a real line break after </li>.
        Controls(*window_).Memo1->setPlainText(
            "<?php\nforeach ($a as $x) {\n  echo \"<li>$x</li>\\n\";\n}\n");
        Controls(*window_).Memo2->setPlainText("an older script");
        QAction* entry = SourceMenuEntry(QStringLiteral("还原为模板"));
        QVERIFY(entry != nullptr);
        QVERIFY(entry->isEnabled());
        entry->trigger();
        QCOMPARE(
            EditorText(*Controls(*window_).Memo2),
            QStringLiteral("<?php foreach ($a as $x) {\n  ?><li><?= $x ?></li>\n<?php }\n?>\n"));
    }

    // It cannot apply to JavaScript or Perl: greyed out, and a message if run all the same.
    void theTemplateEntryIsDisabledForOtherForms() {
        Controls(*window_).Memo1->setPlainText("print \"a\\n\";\n");
        QAction* entry = SourceMenuEntry(QStringLiteral("还原为模板"));
        QVERIFY(entry != nullptr);
        QVERIFY(!entry->isEnabled());
        QString shown;
        ReadTheNextMessageBox(shown);
        // A disabled action ignores trigger, so it is enabled by hand to reach the message behind
        // it.
        Controls(*window_).MenuItem2->setEnabled(true);
        Controls(*window_).MenuItem2->trigger();
        QCOMPARE(shown, QStringLiteral("Only asp, php, jsp or vbnet scripts can be kept as "
                                       "templates; this one is perl."));
    }

    void theConstructThatIsNotALiteralIsNamedSelectedAndNothingChanges() {
        Controls(*window_).Memo1->setPlainText("print \"a\\n\";\nprint \"Hello $name\\n\";");
        Controls(*window_).Memo2->setPlainText("kept");
        QString shown;
        ReadTheNextMessageBox(shown);
        Controls(*window_).MenuItem1->trigger();
        QCOMPARE(shown, QStringLiteral("Line 2, column 14: $name is not a literal."));
        QCOMPARE(EditorText(*Controls(*window_).Memo2), QStringLiteral("kept"));
        // The construct is selected in the script.
        QCOMPARE(Controls(*window_).Memo1->textCursor().selectedText(), QStringLiteral("$name"));
        // The first line has 12 characters and a break, so the second starts at 13. The text
        // before $name there, up to and including the space after Hello, takes 13 more, which is
        // column 14 when counting from 1.
        QCOMPARE(Controls(*window_).Memo1->textCursor().selectionStart(), 13 + 13);
    }

    // Whatever line ends the script came with, the construct is selected exactly, and the focus
    // goes to the editor so that the selection shows, also when the shortcut was pressed
    // elsewhere. Lines of literals come before it, so that every line end above it counts.
    void theConstructIsSelectedWhateverTheLineEnds_data() {
        QTest::addColumn<QByteArray>("lineEnd");  // of the imported file
        QTest::addColumn<bool>("pasted");         // the script pasted over the imported page
        QTest::addColumn<int>("line");            // of the construct
        for (const auto& [name, end] :
             {std::pair{"CR LF", "\r\n"}, {"lone CR", "\r"}, {"LF", "\n"}}) {
            for (const int line : {6, 30}) {
                QTest::addRow("%s import, line %d", name, line) << QByteArray(end) << false << line;
                QTest::addRow("pasted after a %s import, line %d", name, line)
                    << QByteArray(end) << true << line;
            }
        }
    }
    void theConstructIsSelectedWhateverTheLineEnds() {
        QFETCH(QByteArray, lineEnd);
        QFETCH(bool, pasted);
        QFETCH(int, line);
        QByteArray script = "<?php" + lineEnd;
        for (int i = 2; i < line; ++i) {
            script += "echo \"<p class=\\\"a\\\">" + QByteArray::number(i) + "</p>\";" + lineEnd;
        }
        script += "echo \"Hello \" . $who . \"<br>\";" + lineEnd + "?>" + lineEnd;
        QTemporaryDir dir;
        const QString path = dir.filePath("old.php");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pasted ? QByteArray("<p>an older page</p>" + lineEnd + "<p>x</p>" + lineEnd)
                          : script);
        file.close();
        QVERIFY(window_->Files().ImportFile(path));
        QPlainTextEdit* editor = Controls(*window_).Memo1;
        if (pasted) {
            editor->selectAll();
            editor->insertPlainText(QString::fromUtf8(script));
        }
        Controls(*window_).FlatButton1->setFocus();
        QString shown;
        ReadTheNextMessageBox(shown);
        QTest::keyClick(window_.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(shown.startsWith(QStringLiteral("Line %1, column 17: ").arg(line)),
                 qPrintable(shown));
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("$who"));
        const QTextBlock block =
            editor->document()->findBlock(editor->textCursor().selectionStart());
        QCOMPARE(block.blockNumber() + 1, line);
        QCOMPARE(editor->textCursor().selectionStart() - block.position(), 16);
        QCOMPARE(window_->focusWidget(), editor);
    }

    // A GBK script: read in GB18030, as Save would write it, so \x escapes give its bytes back.
    void anImportedGbkScriptGivesItsCharacters() {
        QTemporaryDir dir;
        const QString path = dir.filePath("old.php");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The two escapes give the bytes 81 5C, which form one character, U+4E57, in GB18030; read
        // singly, 5C would be a backslash. The raw bytes D6 D0 are U+4E2D.
        file.write("<?php\r\necho \"\\x81\\x5c\xd6\xd0\\n\";\r\n?>\r\n");
        file.close();
        window_->Files().ImportFile(path);
        Controls(*window_).MenuItem1->trigger();
        QCOMPARE(EditorText(*Controls(*window_).Memo2), QStringLiteral("\u4e57\u4e2d\n"));
    }

    // The script is read in the page's encoding, or, where that cannot hold it (Chinese pasted
    // after a Windows-1252 import), in UTF-8 as Convert reads it; its page is then saved so.
    void aScriptThePagesEncodingCannotHoldIsReadInUtf8() {
        QTemporaryDir dir;
        const QString path = dir.filePath("page.html");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("caf\xe9");  // Windows-1252
        file.close();
        QVERIFY(window_->Files().ImportFile(path));
        Controls(*window_).Memo1->setPlainText(u"print \"caf\u00e9 \";\nprint \"\u4e2d\\n\";"_s);
        Controls(*window_).MenuItem1->trigger();
        QCOMPARE(EditorText(*Controls(*window_).Memo2), u"caf\u00e9 \u4e2d\n"_s);
        QCOMPARE(window_->Files().ScriptEncoding(), Charset::Utf8);
        const QString saved = dir.filePath("page.html");
        QVERIFY(window_->Files().SaveFile(saved));
        QFile page(saved);
        QVERIFY(page.open(QIODevice::ReadOnly));
        QCOMPARE(page.readAll(), QByteArray("caf\xc3\xa9 \xe4\xb8\xad\n"));
        // The Windows-1252 text of the import still reads as it was stored.
        Controls(*window_).Memo1->setPlainText(u"print \"caf\u00e9\";"_s);
        Controls(*window_).MenuItem1->trigger();
        QCOMPARE(window_->Files().ScriptEncoding(), Charset::Windows1252);
    }

    // A script that names its encoding is read, and its page written, in that one: escapes
    // write the characters as its server does, and the page is saved so.
    void aScriptThatNamesItsEncodingIsReadInIt_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("page");
        QTest::addColumn<Charset>("charset");
        QTest::newRow("Jsp ISO-8859-1")
            << u"<%@ page pageEncoding=\"ISO-8859-1\" %><% out.write(\"\\u0081\\u00e9\"); %>"_s
            << u"\u0081\u00e9"_s << Charset::Windows1252;
        QTest::newRow("Asp CodePage 1252")
            << u"<%@ CodePage=1252 %><% Response.Write ChrW(&H201C) %>"_s << u"\u201c"_s
            << Charset::Windows1252;
        QTest::newRow("Jsp GB18030")
            << u"<%@ page contentType=\"text/html; charset=GB18030\" %><% out.write(\"\\u4e2d\"); %>"_s
            << u"\u4e2d"_s << Charset::Gb18030;
    }
    void aScriptThatNamesItsEncodingIsReadInIt() {
        QFETCH(QString, script);
        QFETCH(QString, page);
        QFETCH(Charset, charset);
        Controls(*window_).Memo1->setPlainText(script);
        Controls(*window_).MenuItem1->trigger();
        QCOMPARE(EditorText(*Controls(*window_).Memo2), page);
        QCOMPARE(window_->Files().ScriptEncoding(), charset);
    }

    // The bytes the window holds the script in are no text in the encoding it names, so its
    // server would not read it as it stands.
    void aScriptWhoseBytesAreNotInTheEncodingItNamesIsRefused() {
        QTemporaryDir dir;
        const QString path = dir.filePath("old.jsp");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<%@ page pageEncoding=\"UTF-8\" %>caf\xe9");
        file.close();
        QVERIFY(window_->Files().ImportFile(path));
        Controls(*window_).Memo2->setPlainText("kept");
        QString shown;
        ReadTheNextMessageBox(shown);
        Controls(*window_).MenuItem1->trigger();
        QVERIFY2(shown.contains(u"UTF-8"_s) && shown.contains(u"Windows-1252"_s),
                 qPrintable(shown));
        QCOMPARE(EditorText(*Controls(*window_).Memo2), u"kept"_s);
    }

  private:
    std::unique_ptr<TForm1> window_;
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::ReverseMenuTest)
#include "reverse_menu_test.moc"
