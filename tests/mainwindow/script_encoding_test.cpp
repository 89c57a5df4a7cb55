/*
 * Drives a real main window through imports, conversions, reloads, undo and saves, and checks
 * which encoding the page and the script each end up with. Two encodings are followed apart: the
 * source editor's page has one, ticked in the source menu, and the output editor's script has
 * another, ticked in the output menu and used by the save. Convert hands the first on to the
 * second; after that a new import must leave the script's alone. The table-driven tests feed small
 * text steps to one runner, then compare the saved bytes, the editors' text and the ticked menu
 * entries.
 */
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include "mainwindow/editor_text.h"
#include "mainwindow/file_commands.h"
#include "mainwindow/flat_check_box.h"
#include "mainwindow/main_window.h"
#include "mainwindow/window_controls.h"
#include "page_folder.h"

namespace tarnwick {
namespace {

using namespace Qt::StringLiterals;

// Pages as files hold them: UTF-8, GBK ("你好"), and Windows-1252 that no other rule takes.
const QByteArray kUtf8Page("<p>\xE4\xBD\xA0\xE5\xA5\xBD</p>\n");
// C4 E3 is 你 and BA C3 is 好. Read as Windows-1252 the same four bytes are Ä ã º Ã, which the
// reload test relies on.
const QByteArray kGbkPage("<p>\xC4\xE3\xBA\xC3</p>\r\n");
// E9 followed by "<" (3C) is neither UTF-8, where a continuation byte must follow, nor GB18030,
// where 3C cannot be a second byte, so the page falls through to Windows-1252.
const QByteArray kLatinPage("<p>caf\xE9</p>\r\n");
// Windows-1252 "Straße naïve", whose bytes are valid GB18030 too.
const QByteArray kAmbiguousPage(
    "Stra\xDF"
    "e na\xEF"
    "ve");

// Builds the bytes a saved script should have from the editor's text. The text must have bare \n
// breaks, as each one becomes \r\n. For UTF-16LE, "x\n" gives FF FE 78 00 0D 00 0A 00.
QByteArray Encoded(const QString& text, const QString& charset) {
    QString crlf = text;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    // The UTF-16 charsets get a byte order mark; UTF-8, GB18030 and Windows-1252 are expected
    // without one.
    const bool utf16 = charset.startsWith(QStringLiteral("UTF-16"));
    QStringEncoder encoder(charset.toLatin1().constData(), utf16 ? QStringConverter::Flag::WriteBom
                                                                 : QStringConverter::Flag::Default);
    return encoder.encode(crlf);
}

// Matches the whole text of an entry and gives null when there is none, which Choose and Checked
// test for before they go on.
QAction* Entry(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Answers the next message box once it is up: keeps its text and presses the button.
void AnswerNextBox(QString& text, QMessageBox::StandardButton button) {
    // The timer has no parent: it deletes itself once a box has been answered, and keeps polling
    // every 10 ms until then.
    auto* timer = new QTimer;
    // Captures the text by reference, so the caller's string must live until the box is answered.
    // Call this before the action that opens the box: a modal box holds up its caller, and the
    // timer then fires from the box's own event loop.
    QObject::connect(timer, &QTimer::timeout, [timer, &text, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        // Deletion is deferred to the event loop, so stopping the timer on the next line is still
        // valid. It stops before the click so that no second tick answers a later box.
        timer->deleteLater();
        timer->stop();
        text = box->text();
        // The messages quote file paths and characters of the page, which rich text could take for
        // markup.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        box->button(button)->click();
    });
    timer->start(10);
}

}  // namespace

// Each test row gets a new folder and a new window from init. Choose, Checked and Run work through
// the menus and controls, so the tests cover the wiring of the window as well as the encoding
// rules.
class ScriptEncodingTest : public QObject {
    Q_OBJECT

  private:
    // Chooses an entry of one of the editors' encoding submenus, as a user would.
    void Choose(QMenu* (TForm1::*make)(), const QString& submenu, const QString& encoding) {
        // The menu is built anew for each call and owned here, so its ticks and enabled entries
        // show the window's state at this moment.
        std::unique_ptr<QMenu> menu((window_.get()->*make)());
        QAction* list = Entry(*menu, submenu);
        QVERIFY(list != nullptr && list->menu() != nullptr);
        QAction* entry = Entry(*list->menu(), encoding);
        QVERIFY(entry != nullptr);
        QVERIFY(entry->isEnabled());
        // The entry's handler runs before trigger returns. A message box it opens would block
        // here, so its answer has to be arranged beforehand.
        entry->trigger();
    }
    // Joins the texts of all ticked entries: no tick gives an empty string and two ticks give a
    // name that matches no charset, so a comparison with one name also proves that just one is
    // ticked. The enabled flag is taken from the last entry and keeps its old value if the submenu
    // is missing.
    QString Checked(QMenu* (TForm1::*make)(), const QString& submenu, bool& enabled) {
        std::unique_ptr<QMenu> menu((window_.get()->*make)());
        QAction* list = Entry(*menu, submenu);
        if (list == nullptr || list->menu() == nullptr) {
            return QStringLiteral("(no submenu)");
        }
        QString checked;
        for (QAction* action : list->menu()->actions()) {
            enabled = action->isEnabled();
            if (action->isChecked()) {
                checked += action->text();
            }
        }
        return checked;
    }
    // Carries out one step written as "name:argument". The split is at the first colon, so
    // "import:gbk" writes gbk.html and imports it, "type:" sets an empty text, and a step without
    // a colon has an empty argument.
    void Run(const QString& step) {
        const QString name = step.section(u':', 0, 0);
        const QString argument = step.section(u':', 1);
        if (name == QStringLiteral("import")) {
            const QHash<QString, QByteArray> pages = {
                {"utf8", kUtf8Page}, {"gbk", kGbkPage}, {"latin", kLatinPage}};
            window_->Files().ImportFile(dir_->Write(argument + ".html", pages.value(argument)));
        } else if (name == QStringLiteral("type")) {
            // Setting the plain text also drops the editor's undo history, so a "type" step cannot
            // be undone by "undo-source".
            Controls(*window_).Memo1->setPlainText(argument);
        } else if (name == QStringLiteral("convert")) {
            QTest::mouseClick(Controls(*window_).FlatButton1, Qt::LeftButton);
        } else if (name == QStringLiteral("exact-jsp")) {
            QTest::mouseClick(Controls(*window_).FlatRadioButton4, Qt::LeftButton);
            // Set rather than clicked, so the box ends up checked whatever its state was.
            Controls(*window_).FlatCheckBox1->setChecked(true);
        } else if (name == QStringLiteral("clear")) {
            QTest::mouseClick(Controls(*window_).FlatButton4, Qt::LeftButton);
        } else if (name == QStringLiteral("erase-source")) {
            // Erases through a cursor, which stays on the undo stack; "undo-source" needs that to
            // bring the page back.
            QTextCursor cursor(Controls(*window_).Memo1->document());
            cursor.select(QTextCursor::Document);
            cursor.removeSelectedText();
        } else if (name == QStringLiteral("undo-source")) {
            Controls(*window_).Memo1->undo();
        } else if (name == QStringLiteral("undo-output")) {
            Controls(*window_).Memo2->undo();
        } else if (name == QStringLiteral("redo-output")) {
            Controls(*window_).Memo2->redo();
        } else if (name == QStringLiteral("save-in")) {
            // Picks the encoding in the menu; the test writes the file itself with SaveFile after
            // its last step.
            Choose(&TForm1::OutputMenu, QStringLiteral("保存编码"), argument);
        } else {
            // A misspelt step fails the test instead of being passed over.
            QFAIL(qPrintable("unknown step " + step));
        }
    }

    // Declared before the window, so that on destruction the window goes first and the folder with
    // its files after it.
    std::unique_ptr<PageFolder> dir_;
    std::unique_ptr<TForm1> window_;

  private slots:
    void init() {
        dir_ = std::make_unique<PageFolder>();
        window_ = std::make_unique<TForm1>();
        window_->show();
        // The steps click on real controls, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    // Closes the window after each row, while its folder still exists; the folder is replaced by
    // the next init.
    void cleanup() { window_.reset(); }

    // The script is saved in the encoding it was made for, whatever was imported since.
    void saveWritesTheScriptsOwnEncoding_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("script");  // the charset the saved script is in
        QTest::addColumn<QString>("page");    // the one the source editor's page is taken in
        // The GBK import changes the page's encoding to GB18030 but must leave the script, already
        // converted, in UTF-8.
        QTest::newRow("UTF-8 page, then a GBK import")
            << QStringList{"import:utf8", "convert", "import:gbk"} << "UTF-8"
            << "GB18030";
        QTest::newRow("GBK page") << QStringList{"import:gbk", "convert"} << "GB18030"
                                  << "GB18030";
        QTest::newRow("Windows-1252 page")
            << QStringList{"import:latin", "convert"} << "Windows-1252"
            << "Windows-1252";
        // 你好 has no Windows-1252 form, so the page cannot stay in the imported file's encoding and
        // goes to UTF-8 before Convert hands it on.
        QTest::newRow("Chinese pasted after a Windows-1252 import")
            << QStringList{"import:latin", "type:<p>你好</p>", "convert"} << "UTF-8"
            << "UTF-8";
        // Here ï is the byte EF in Windows-1252, so the imported encoding still fits the new text
        // and is kept.
        QTest::newRow("Windows-1252 typed after a Windows-1252 import")
            << QStringList{"import:latin", "type:<p>naïve</p>", "convert"} << "Windows-1252"
            << "Windows-1252";
        // The undo takes back the second Convert, so the script is again the one made for UTF-8.
        // The source editor is untouched and its page stays Windows-1252.
        QTest::newRow("undo of a Convert brings back the script's encoding")
            << QStringList{"import:utf8", "convert", "import:latin", "convert", "undo-output"}
            << "UTF-8"
            << "Windows-1252";
        QTest::newRow("redo of it the later one")
            << QStringList{"import:utf8", "convert",     "import:latin",
                           "convert",     "undo-output", "redo-output"}
            << "Windows-1252"
            << "Windows-1252";
        // A choice in the output menu concerns the script alone; the page remains UTF-8.
        QTest::newRow("chosen in the output editor's menu")
            << QStringList{"import:utf8", "convert", "save-in:GB18030"} << "GB18030"
            << "UTF-8";
        QTest::newRow("UTF-16 chosen, with its mark")
            << QStringList{"type:<p>x</p>", "convert", "save-in:UTF-16LE"} << "UTF-16LE"
            << "UTF-8";
        // With text in the source editor, Clear leaves the page and its encoding as they are; the
        // script's encoding is UTF-8.
        QTest::newRow("Clear with the page kept keeps its encoding")
            << QStringList{"import:latin", "clear"} << "UTF-8"
            << "Windows-1252";
        // With the source already empty, Clear also forgets the imported encoding, so the page is
        // back at UTF-8.
        QTest::newRow("Clear of both editors starts afresh")
            << QStringList{"import:latin", "type:", "clear"} << "UTF-8"
            << "UTF-8";
        // The page's encoding and its text come back through two separate undo stacks, the output
        // editor's and the source editor's. This row and the next take them in either order and
        // must end the same.
        QTest::newRow("undo of that Clear, then of the erased page, brings its encoding back")
            << QStringList{"import:latin", "erase-source", "clear", "undo-output", "undo-source"}
            << "UTF-8"
            << "Windows-1252";
        QTest::newRow("the same undone in the other order")
            << QStringList{"import:latin", "erase-source", "clear", "undo-source", "undo-output"}
            << "UTF-8"
            << "Windows-1252";
        QTest::newRow("redo of that Clear starts afresh again")
            << QStringList{"import:latin", "erase-source", "clear", "undo-output", "redo-output"}
            << "UTF-8"
            << "UTF-8";
    }
    void saveWritesTheScriptsOwnEncoding() {
        QFETCH(QStringList, steps);
        QFETCH(QString, script);
        QFETCH(QString, page);
        for (const QString& step : steps) {
            Run(step);
        }
        const QString saved = dir_->filePath("saved");
        window_->Files().SaveFile(saved);
        // The expected bytes come from the text the output editor shows, so this checks the
        // encoding and line breaks of the save, not what Convert wrote.
        QCOMPARE(PageFolder::Read(saved), Encoded(EditorText(*Controls(*window_).Memo2), script));
        bool enabled = false;
        QCOMPARE(Checked(&TForm1::OutputMenu, QStringLiteral("保存编码"), enabled), script);
        QVERIFY(enabled);
        QCOMPARE(Checked(&TForm1::SourceMenu, QStringLiteral("以其他编码重新载入"), enabled), page);
    }

    // A Jsp server reads the script by the encoding its directive declares.
    void anExactJspScriptDeclaresTheEncodingItIsSavedIn_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("declared");
        // The script is converted for UTF-8 first and the encoding changed afterwards, so the
        // directive has to follow the choice made last.
        QTest::newRow("made for UTF-8, saved in GB18030")
            << QStringList{"import:utf8", "exact-jsp", "convert", "save-in:GB18030"} << "GB18030"
            << QByteArray("pageEncoding=\"GB18030\" contentType=\"text/html; charset=GB18030\"");
        QTest::newRow("made for Windows-1252, saved in UTF-8")
            << QStringList{"import:latin", "exact-jsp", "convert", "save-in:UTF-8"} << "UTF-8"
            << QByteArray("pageEncoding=\"UTF-8\" contentType=\"text/html; charset=UTF-8\"");
        QTest::newRow("made for GB18030, kept")
            << QStringList{"import:gbk", "exact-jsp", "convert"} << "GB18030"
            << QByteArray("pageEncoding=\"GB18030\" contentType=\"text/html; charset=GB18030\"");
    }
    void anExactJspScriptDeclaresTheEncodingItIsSavedIn() {
        QFETCH(QStringList, steps);
        QFETCH(QString, script);
        QFETCH(QByteArray, declared);
        for (const QString& step : steps) {
            Run(step);
        }
        const QString saved = dir_->filePath("saved.jsp");
        window_->Files().SaveFile(saved);
        const QByteArray bytes = PageFolder::Read(saved);
        // The first line, up to its \r, holds the directive. This needs at least one \r in the
        // file, which the \r\n breaks of a saved script provide.
        const QByteArray first = bytes.first(bytes.indexOf('\r'));
        QVERIFY2(first.contains(declared), first.constData());
        // Past its first line the script is saved as ever.
        const QByteArray rest = Encoded(EditorText(*Controls(*window_).Memo2), script);
        // Both sides are cut at their own first \r, since the saved directive may differ in length
        // from the one in the editor.
        QCOMPARE(bytes.sliced(first.size()), rest.sliced(rest.indexOf('\r')));
    }

    // Bytes valid in two encodings: the first rule's reading is shown, and the other can be had.
    void theImportedFileReloadsInTheChosenEncoding() {
        // Starts as true so that the false checked below can come from nothing but the menu's
        // entries.
        bool enabled = true;
        QCOMPARE(Checked(&TForm1::SourceMenu, QStringLiteral("以其他编码重新载入"), enabled),
                 QStringLiteral("UTF-8"));
        QVERIFY(!enabled);  // nothing imported to read again
        window_->Files().ImportFile(dir_->Write("page.html", kAmbiguousPage));
        // GB18030 takes DF with the "e" after it as U+905D, and EF with the "v" as U+98D7, so two
        // letters vanish into the Chinese characters.
        QCOMPARE(EditorText(*Controls(*window_).Memo1), QStringLiteral("Stra\u905D na\u98D7e"));
        Choose(&TForm1::SourceMenu, QStringLiteral("以其他编码重新载入"),
               QStringLiteral("Windows-1252"));
        QCOMPARE(EditorText(*Controls(*window_).Memo1), QStringLiteral("Straße naïve"));
        QCOMPARE(window_->Files().PageEncoding().charset, Charset::Windows1252);
        // One undo step back to the first reading.
        Controls(*window_).Memo1->undo();
        QCOMPARE(EditorText(*Controls(*window_).Memo1), QStringLiteral("Stra\u905D na\u98D7e"));
    }

    // 0x93 0x94 is one GB18030 character and, in Windows-1252, the curly quotes VB.NET takes for
    // quotes: read again as Windows-1252, the exact vb.net script writes them as codes, and the
    // reverse in the same encoding gives the two bytes back.
    void curlyQuotesReadAgainAsWindows1252AreCodesInExactVbNet() {
        window_->Files().ImportFile(dir_->Write("page.html", "say \x93\x94 ok\n"));
        Choose(&TForm1::SourceMenu, QStringLiteral("以其他编码重新载入"),
               QStringLiteral("Windows-1252"));
        QTest::mouseClick(Controls(*window_).FlatRadioButton6, Qt::LeftButton);
        Controls(*window_).FlatCheckBox1->setChecked(true);
        QTest::mouseClick(Controls(*window_).FlatButton1, Qt::LeftButton);
        const QString script = EditorText(*Controls(*window_).Memo2);
        // 93 becomes U+201C and 94 becomes U+201D. Nothing stands between them in the page, hence
        // the empty string between the two ChrW calls.
        QVERIFY2(script.contains(u"\"say \" & ChrW(&H201C) & \"\" & ChrW(&H201D) & \" ok\""_s),
                 qPrintable(script));
        QVERIFY(!script.contains(u'\u201c') && !script.contains(u'\u201d'));
        // Puts the script in the source editor as the input of the reverse, which the menu item
        // runs.
        Controls(*window_).Memo1->setPlainText(script);
        Controls(*window_).MenuItem1->trigger();
        const QString saved = dir_->filePath("back.html");
        QVERIFY(window_->Files().SaveFile(saved));
        // In UTF-8 the quotes would be three bytes each, so the two single bytes show that the
        // reversed page is still Windows-1252. Its bare \n must not turn into \r\n either.
        QCOMPARE(PageFolder::Read(saved), QByteArray("say \x93\x94 ok\n"));
    }

    // Undo and redo of a reload bring its encoding back with its text: the menu ticks it, and the
    // exact Php script that Convert makes and Save writes prints the page's own bytes under php.
    void undoAndRedoOfAReloadBringItsEncodingBack_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("page");
        QTest::newRow("reloaded") << QStringList{"reload"} << "Windows-1252";
        QTest::newRow("undone") << QStringList{"reload", "undo"} << "GB18030";
        QTest::newRow("redone") << QStringList{"reload", "undo", "redo"} << "Windows-1252";
        // Goes back over the reload a second time, so the encoding must survive a full round of
        // undo and redo, not just the first undo.
        QTest::newRow("undone twice") << QStringList{"reload", "undo", "redo", "undo"} << "GB18030";
    }
    void undoAndRedoOfAReloadBringItsEncodingBack() {
        QFETCH(QStringList, steps);
        QFETCH(QString, page);
        window_->Files().ImportFile(dir_->Write("page.html", kGbkPage));
        QPlainTextEdit* source = Controls(*window_).Memo1;
        for (const QString& step : steps) {
            if (step == QStringLiteral("reload")) {
                Choose(&TForm1::SourceMenu, QStringLiteral("以其他编码重新载入"),
                       QStringLiteral("Windows-1252"));
            } else if (step == QStringLiteral("undo")) {
                source->undo();
            } else {
                source->redo();
            }
        }
        // Both texts are readings of the same four bytes, and the text must agree with the
        // encoding the menu ticks.
        QCOMPARE(EditorText(*source), page == QStringLiteral("GB18030")
                                          ? QStringLiteral("<p>你好</p>\n")
                                          : QStringLiteral("<p>\u00C4\u00E3\u00BA\u00C3</p>\n"));
        bool enabled = false;
        QCOMPARE(Checked(&TForm1::SourceMenu, QStringLiteral("以其他编码重新载入"), enabled), page);
        QVERIFY(enabled);
        QTest::mouseClick(Controls(*window_).FlatRadioButton3, Qt::LeftButton);
        Controls(*window_).FlatCheckBox1->setChecked(true);
        QTest::mouseClick(Controls(*window_).FlatButton1, Qt::LeftButton);
        // Convert must have taken over the page's encoding as it stands after the undo or redo,
        // not that of the last import or reload.
        QCOMPARE(Checked(&TForm1::OutputMenu, QStringLiteral("保存编码"), enabled), page);
        const QString saved = dir_->filePath("page.php");
        QVERIFY(window_->Files().SaveFile(saved));
        // Skips after the menu and save checks, so those still count on a machine without php.
        if (QStandardPaths::findExecutable(QStringLiteral("php")).isEmpty()) {
            QSKIP("no php here to run the saved script");
        }
        QProcess php;
        // With -n php reads no php.ini, so local settings cannot change the output.
        php.start(QStringLiteral("php"), {QStringLiteral("-n"), saved});
        QVERIFY(php.waitForFinished());
        // Compares with the imported bytes, \r\n included: in either encoding the script must
        // print C4 E3 BA C3 unchanged.
        QCOMPARE(php.readAllStandardOutput(), kGbkPage);
    }

    void aReloadInAnEncodingTheBytesAreNotInSaysSo() {
        // C4 opens a two-byte sequence in UTF-8, but E3 is no continuation byte, so reading this
        // page as UTF-8 has to fail.
        const QString path = dir_->Write("page.html", kGbkPage);
        window_->Files().ImportFile(path);
        QString shown;
        AnswerNextBox(shown, QMessageBox::Ok);
        Choose(&TForm1::SourceMenu, QStringLiteral("以其他编码重新载入"), QStringLiteral("UTF-8"));
        QCOMPARE(shown, QStringLiteral("File \"%1\" is not UTF-8 text.").arg(path));
        // A refused reload leaves both the text and the encoding of the first reading in place.
        QCOMPARE(EditorText(*Controls(*window_).Memo1), QStringLiteral("<p>你好</p>\n"));
        QCOMPARE(window_->Files().PageEncoding().charset, Charset::Gb18030);
    }

    // The question names the character and its line; 是 saves in UTF-8, 否 saves nothing.
    void aCharacterTheEncodingLacksIsNamedAndUtf8Offered_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("是") << true;
        QTest::newRow("否") << false;
    }
    void aCharacterTheEncodingLacksIsNamedAndUtf8Offered() {
        QFETCH(bool, yes);
        // Windows-1252 has é but neither the emoji nor 你, so the question must pass over the é and
        // name the first character that is lacking.
        Controls(*window_).Memo1->setPlainText("<p>caf\u00E9</p>\n<p>\U0001F600 \u4F60</p>");
        QTest::mouseClick(Controls(*window_).FlatButton1, Qt::LeftButton);
        Choose(&TForm1::OutputMenu, QStringLiteral("保存编码"), QStringLiteral("Windows-1252"));
        const QString saved = dir_->filePath("saved.js");
        QString shown;
        // Armed after the encoding is chosen and before the save, because SaveFile is what asks
        // the question.
        AnswerNextBox(shown, yes ? QMessageBox::Yes : QMessageBox::No);
        window_->Files().SaveFile(saved);
        const qsizetype line =
            EditorText(*Controls(*window_).Memo2)
                .first(EditorText(*Controls(*window_).Memo2).indexOf(QStringLiteral("\U0001F600")))
                .count(u'\n') +
            1;
        // The emoji is a surrogate pair in the text but must be reported as the one character
        // U+1F600.
        QCOMPARE(shown, QStringLiteral("Line %1 holds the character \u201C\U0001F600\u201D "
                                       "(U+1F600), which Windows-1252 cannot represent, so the "
                                       "script cannot be saved in Windows-1252.\n\nSave it in "
                                       "UTF-8 instead?")
                            .arg(line));
        QCOMPARE(QFile::exists(saved), yes);
        if (yes) {
            QCOMPARE(PageFolder::Read(saved),
                     Encoded(EditorText(*Controls(*window_).Memo2), "UTF-8"));
            // Answering yes also changes the script's own encoding, not just the bytes of this one
            // file.
            QCOMPARE(window_->Files().ScriptEncoding(), Charset::Utf8);
        }
    }

    // A U+2029 that the editor shows as a line break is read as itself by the reverse, and the
    // page it gives is saved as the script prints it, line breaks included.
    void theReverseReadsAndGivesTheKeptText() {
        // E2 80 A9 is U+2029 in UTF-8. The script prints \n as a bare line feed, and php drops the
        // break right after ?>, so the page ends in one \n although the script's lines end in
        // \r\n.
        window_->Files().ImportFile(
            dir_->Write("old.php", "<?php\r\necho \"x\xE2\x80\xA9y\\n\";\r\n?>\r\n"));
        Controls(*window_).MenuItem1->trigger();
        const QString saved = dir_->filePath("page.html");
        window_->Files().SaveFile(saved);
        QCOMPARE(PageFolder::Read(saved), QByteArray("x\xE2\x80\xA9y\n"));
    }
};

}  // namespace tarnwick

// Makes the QApplication that the window and its menus need, then runs the slots.
QTEST_MAIN(tarnwick::ScriptEncodingTest)
#include "script_encoding_test.moc"
