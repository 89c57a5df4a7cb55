/*
 * Drives the main window's import, save, copy, clear and drop actions through real clicks and
 * events, then compares the editors, the message boxes and the bytes on disk. Before each test a
 * fresh folder, dialog source and window are made. A test either hands the dialog source a path,
 * so that no dialog opens, or lets Qt's own dialog come up. Modal widgets block the click that
 * raised them, so their answers must be queued before the action and are played from a timer while
 * the action waits. Expected scripts come from the program's own conversion, so these tests check
 * what surrounds the conversion and not its rules.
 */
#include <QtTest>

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTranslator>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "conversion/script_conversion.h"
#include "mainwindow/editor_text.h"
#include "mainwindow/error_display.h"
#include "mainwindow/file_commands.h"
#include "mainwindow/flat_option.h"
#include "mainwindow/main_window.h"
#include "mainwindow/program_start.h"
#include "mainwindow/qt_translations.h"
#include "mainwindow/window_controls.h"
#include "own_settings.h"
#include "page_folder.h"

using tarnwick::Controls;
using tarnwick::EditorText;
using tarnwick::FileCommands;
using tarnwick::PageFolder;
using tarnwick::TForm1;

namespace {

// Answers the modal widgets (dialogs, message boxes) in the order they come up.
class ModalAnswers {
  public:
    // Needs at least one answer: the first visible modal widget takes the front of the queue
    // without asking whether there is one.
    explicit ModalAnswers(std::deque<std::function<void(QWidget&)>> answers)
        : answers_(std::move(answers)) {
        // A modal widget runs its own event loop inside the call that opened it, and the timer
        // keeps firing there, which is how an answer gets in while the test's own code is blocked.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // A widget that was just answered can stay active for a few more ticks. Remembering it
            // keeps the next answer for the next widget instead of spending it on the same one.
            if (modal == nullptr || modal == answered_ || !modal->isVisible()) {
                return;
            }
            // The marker, the queue and the timer are settled before the answer runs, because the
            // answer may close the widget and process events.
            answered_ = modal;
            auto answer = std::move(answers_.front());
            answers_.pop_front();
            if (answers_.empty()) {
                // Stopping with the last answer taken keeps a later tick from reading the front of
                // an empty queue.
                timer_.stop();
            }
            answer(*modal);
        });
        timer_.start(10);
    }
    // Turns true when the last answer is taken from the queue, just before it runs.
    bool AllAnswered() const { return answers_.empty(); }

  private:
    std::deque<std::function<void(QWidget&)>> answers_;
    QWidget* answered_ = nullptr;
    QTimer timer_;
};

// A message box answer: keeps the text and dismisses the box with Return.
std::function<void(QWidget&)> ReadMessage(QString& text) {
    // Holds the caller's string by reference, so that string must outlive the answer. Any other
    // kind of widget leaves a marker text, which makes the later comparison fail with a readable
    // reason.
    return [&text](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        text = box != nullptr ? box->text() : QStringLiteral("not a message box");
        QTest::keyClick(&modal, Qt::Key_Return);
    };
}

QLineEdit& FileNameEdit(QWidget& dialog) {
    // Qt's own file dialog gives its name field this object name; a native dialog has no such
    // child, so the lookup works only with Qt's widget dialog.
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    Q_ASSERT(edit != nullptr);
    return *edit;
}

// A file dialog answer: chooses `name` in `folder` as a user types it.
std::function<void(QWidget&)> TypeName(const QString& folder, const QString& name) {
    // The folder and the name are captured by value, since the answer runs later, from the timer.
    return [folder, name](QWidget& modal) {
        auto& dialog = static_cast<QFileDialog&>(modal);
        // The folder is set first because the typed name is relative to it; the field is then
        // cleared, as the dialog may open with an earlier name in it.
        dialog.setDirectory(folder);
        QLineEdit& edit = FileNameEdit(dialog);
        edit.clear();
        QTest::keyClicks(&edit, name);
        QTest::keyClick(&edit, Qt::Key_Return);
    };
}

// The expected message for a file: its placeholder, if any, filled with the path.
QString Filled(QString message, const QString& path) {
    // Plain replacement leaves a message without a placeholder as it is, where QString::arg would
    // print a warning about the missing one.
    return message.replace(QStringLiteral("%1"), path);
}

// Chooses the path given last without showing a dialog; until one is given, Qt's dialogs ask.
class ChosenFiles final : public tarnwick::FileDialogSource {
  public:
    // An empty optional is an answer too: it stands for a cancelled dialog. The separate flag
    // tells that apart from no answer given yet.
    void Give(std::optional<QString> path) {
        path_ = std::move(path);
        given_ = true;
    }
    std::optional<QString> ChooseFile(Purpose purpose, QWidget& window,
                                      const QString& lastName) override {
        // The answer is not used up: each later choice gets the same path until another is given
        // or the object is replaced.
        return given_ ? path_ : tarnwick::SystemFileDialogs().ChooseFile(purpose, window, lastName);
    }

  private:
    std::optional<QString> path_;
    bool given_ = false;
};

QByteArray Converted(int kind, const QByteArray& page) {
    // Kinds count from 1, as the window's radio buttons do, and the table from 0: kind 1 is entry
    // 0.
    const tarnwick::ScriptForm& form = tarnwick::ScriptForms()[static_cast<std::size_t>(kind - 1)];
    const std::string script = tarnwick::ConvertText(form, page.toStdString(), "\r\n");
    return QByteArray::fromStdString(script);
}

// GB18030 bytes of a small page ("你好，世界", "中文"); no trail byte is a backslash.
const QByteArray kGbPage(
    "<html>\r\n<p class=\"t\">\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7</p>\n\r\n<b>\xD6\xD0"
    "\xCE\xC4</b>\r</html>\r\n");
// The same page as the editor holds it, with each break turned into one LF. The LF followed by CR
// LF after the paragraph is two breaks, and the lone CR before the closing tag is one.
const QByteArray kGbPageLf(
    "<html>\n<p class=\"t\">\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7</p>\n\n<b>\xD6\xD0"
    "\xCE\xC4</b>\n</html>\n");

}  // namespace

// Each test row gets its own folder and window from init, and cleanup takes them away again, so no
// text, choice or file passes from one row to the next.
class FileCommandsTest : public QObject {
    Q_OBJECT

  private:
    FileCommands& Commands() { return window_->Files(); }
    void ChooseWithoutDialog(const std::optional<QString>& path) { dialogs_.Give(path); }
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // The click returns after the import is done, or after its message box is closed. A test that
    // expects a box must therefore have an answer waiting before it calls this.
    void Import(const QString& path) {
        ChooseWithoutDialog(path);
        Click(Controls(*window_).FlatButton2);
    }
    void Save(const QString& path) {
        ChooseWithoutDialog(path);
        Click(Controls(*window_).FlatButton3);
    }
    // The message box a click raises, dismissed with Return; empty when none came.
    QString MessageOf(const std::function<void()>& action) {
        QString text;
        // The answers live only as long as this call, so when no box comes, the unused answer goes
        // with its timer and cannot close a box of a later step.
        ModalAnswers answers({ReadMessage(text)});
        action();
        return text;
    }
    // Drags the data onto a place of the window (the source editor unless named) as a file
    // manager does, offering a move (Shift held) or a copy; gives the action the drop was
    // accepted with.
    Qt::DropAction Drop(QMimeData* data, QWidget* target = nullptr) {
        if (target == nullptr) {
            // A text editor receives its drag events on the viewport, not on the editor widget
            // itself.
            target = Controls(*window_).Memo1->viewport();
        }
        const QPoint at(10, 10);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        // Enter, move and drop are sent in the order a real drag has. Shift makes Move the
        // proposed action, so a result of Copy means that the receiver chose it.
        QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, offered, data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(at, offered, data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(target, &drop);
        // A drop event carries its proposed action even when nobody accepts it, so a refused drop
        // is reported as IgnoreAction.
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

    std::unique_ptr<PageFolder> dir_;
    // The window keeps referring to this object, which is how a path given after the window was
    // built still reaches it. It is declared before the window so that it is destroyed after it.
    ChosenFiles dialogs_;
    std::unique_ptr<TForm1> window_;
    // The translators present once initTestCase is done; cleanup removes whatever else has been
    // added to the application since.
    QList<QTranslator*> qtTranslators_;

    // What the start installs stays for these tests only; the others read the English words.
    void LeaveOnlyQtTranslations() {
        // findChildren returns a list of its own, so deleting translators does not disturb the
        // loop.
        for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
            if (!qtTranslators_.contains(translator)) {
                QCoreApplication::removeTranslator(translator);
                delete translator;
            }
        }
    }

  private slots:
    void initTestCase() {
        // Qt's own dialog keeps its history in the user's settings; keep the tests' apart, and
        // convert in the styles no other test's choice has changed.
        QStandardPaths::setTestModeEnabled(true);
        // QtTest runs no test function after a failed initTestCase, so a false value here ends the
        // run before any settings are used.
        QVERIFY(tarnwick::kConfigured);
        // Only Qt's own texts become Chinese here. That is why dialog buttons are expected in
        // Chinese while the system's reasons in most messages are expected in English.
        tarnwick::InstallQtChineseTranslations(*QCoreApplication::instance());
        qtTranslators_ = qApp->findChildren<QTranslator*>();
    }

    void init() {
        dir_ = std::make_unique<PageFolder>();
        // Assigned in place while no window exists, which forgets the last test's path, so that
        // Qt's dialogs ask again until a path is given.
        dialogs_ = ChosenFiles();
        window_ = std::make_unique<TForm1>(tarnwick::SystemInputMethods(), dialogs_);
        window_->show();
        window_->activateWindow();
        // Typed keys and modal dialogs depend on the active window, so the test waits for
        // activation; a failure here skips the test function.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    void cleanup() {
        LeaveOnlyQtTranslations();
        // The window goes before the folder, so it never outlives the files it was working with.
        window_.reset();
        dir_.reset();
    }

    void importGivesTheSameLinesForEveryLineBreak_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("LF") << QByteArray("<p>\n\"a\"\n\n</p>\n");
        QTest::newRow("CR") << QByteArray("<p>\r\"a\"\r\r</p>\r");
        QTest::newRow("CR LF") << QByteArray("<p>\r\n\"a\"\r\n\r\n</p>\r\n");
        // Pairs must be read as CR LF and not as LF CR: LF, CR LF after the quoted letter makes
        // two breaks, the same empty line as in the other rows.
        QTest::newRow("mixed") << QByteArray("<p>\r\"a\"\n\r\n</p>\r");
    }
    void importGivesTheSameLinesForEveryLineBreak() {
        QFETCH(QByteArray, bytes);
        Import(dir_->Write("page.html", bytes));
        QCOMPARE(EditorText(*Controls(*window_).Memo1), QStringLiteral("<p>\n\"a\"\n\n</p>\n"));
        // A new window's output is a single line break, and import leaves it so; only Convert
        // fills the output.
        QCOMPARE(EditorText(*Controls(*window_).Memo2), QStringLiteral("\n"));  // nothing converts
    }

    void importReplacesTheWholeText_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QByteArray>("file");
        // An empty file is a valid page and must empty the editor, not count as nothing to import.
        QTest::newRow("empty file") << "old\ntext" << QByteArray();
        QTest::newRow("never appends") << "old" << QByteArray("new");
    }
    void importReplacesTheWholeText() {
        QFETCH(QString, before);
        QFETCH(QByteArray, file);
        Controls(*window_).Memo1->setPlainText(before);
        Import(dir_->Write("page.html", file));
        QCOMPARE(EditorText(*Controls(*window_).Memo1), QString::fromUtf8(file));
    }

    void importOfEqualTextLeavesTheEditorAlone() {
        QPlainTextEdit& memo = *Controls(*window_).Memo1;
        memo.setPlainText(QStringLiteral("a\nb"));
        memo.setFocus();
        memo.moveCursor(QTextCursor::End);
        // Typing the last letter creates an undo step, which setPlainText alone would not leave
        // behind.
        QTest::keyClicks(&memo, QStringLiteral("c"));
        memo.moveCursor(QTextCursor::Start);
        // The file differs from the editor only in its line break, so after the breaks are unified
        // the texts are equal.
        Import(dir_->Write("page.html", "a\r\nbc"));
        QCOMPARE(EditorText(memo), QStringLiteral("a\nbc"));
        // Setting the whole text anew would drop the undo history, so an undo still on offer shows
        // that the document was not reset.
        QVERIFY(memo.document()->isUndoAvailable());
        QCOMPARE(memo.textCursor().position(), 0);
    }

    void importRefusesWithAMessageAndChangesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");  // no file is made when empty
        QTest::addColumn<QString>("message");
        // The length is given because the text holds a zero byte, where a plain C string would
        // end: four bytes, the zero, and five more make 10.
        QTest::newRow("zero byte") << "zero.html" << QByteArray("<p>a\0b</p>", 10)
                                   << "File \"%1\" is not a text file: it holds a zero byte.";
        QTest::newRow("missing file") << "missing.html" << QByteArray()
                                      << "Cannot open file \"%1\". No such file or directory.";
        QTest::newRow("directory")
            << "" << QByteArray() << "Cannot open file \"%1\". Is a directory.";
        // After the two-byte mark come one whole unit and a single left-over byte, 5 bytes in all.
        // The data also holds a zero byte, yet the UTF-16 message is expected, so the mark decides
        // first.
        QTest::newRow("malformed UTF-16")
            << "utf16.html" << QByteArray("\xFF\xFEx\0y", 5)
            << "File \"%1\" starts with a UTF-16 byte-order mark but is not UTF-16 text.";
    }
    void importRefusesWithAMessageAndChangesNothing() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // An empty name stands for the test folder itself, which gives the directory case a path
        // that exists but cannot be read as a file.
        QString path = name.isEmpty() ? dir_->path() : dir_->filePath(name);
        if (!bytes.isEmpty()) {
            path = dir_->Write(name, bytes);
        }
        // Both editors start with known texts, so that a refused import that cleared or replaced
        // either one would show.
        Controls(*window_).Memo1->setPlainText(QStringLiteral("source"));
        Controls(*window_).Memo2->setPlainText(QStringLiteral("output"));
        QCOMPARE(MessageOf([&] { Import(path); }), Filled(message, path));
        QCOMPARE(EditorText(*Controls(*window_).Memo1), QStringLiteral("source"));
        QCOMPARE(EditorText(*Controls(*window_).Memo2), QStringLiteral("output"));
    }

    // Import, Convert and Save give back the page's own bytes in every statement.
    void aGb18030PageRoundTripsByteForByte_data() {
        QTest::addColumn<int>("kind");
        for (int kind = 1; kind <= 6; ++kind) {
            QTest::addRow("form %d", kind) << kind;
        }
    }
    void aGb18030PageRoundTripsByteForByte() {
        QFETCH(int, kind);
        Import(dir_->Write("page.html", kGbPage));
        // In the order of the kinds, so kind 1 clicks the first button and is compared with the
        // first script form.
        QAbstractButton* const forms[] = {
            Controls(*window_).FlatRadioButton1, Controls(*window_).FlatRadioButton2,
            Controls(*window_).FlatRadioButton3, Controls(*window_).FlatRadioButton4,
            Controls(*window_).FlatRadioButton5, Controls(*window_).FlatRadioButton6};
        QTest::mouseClick(forms[kind - 1], Qt::LeftButton);
        Click(Controls(*window_).FlatButton1);
        const QString target = dir_->Write("page.js", "an older script");
        Save(target);
        // The expected script is made from the raw bytes, while the window converts decoded text
        // and encodes it again on saving. The two agree only if the page's encoding was remembered
        // from the import.
        QCOMPARE(PageFolder::Read(target), Converted(kind, kGbPageLf));
    }

    // The script prints the mark back as its first bytes and wears none of its own.
    void aUtf8FileWithAByteOrderMarkKeepsIt() {
        Import(dir_->Write("page.html", "\xEF\xBB\xBF<p>\"\xE4\xBD\xA0\"</p>\n"));
        QCOMPARE(EditorText(*Controls(*window_).Memo1), QStringLiteral("<p>\"你\"</p>\n"));
        Click(Controls(*window_).FlatButton1);
        const QString target = dir_->filePath("page.js");
        Save(target);
        // The editor shows no mark, so the one in the script must come from what the import
        // remembered. The expected script treats its three bytes as the first characters of the
        // page.
        QCOMPARE(PageFolder::Read(target), Converted(1, "\xEF\xBB\xBF<p>\"\xE4\xBD\xA0\"</p>\n"));
    }

    void saveWritesTheOutputWithCrLf_data() {
        QTest::addColumn<std::function<void(TForm1&)>>("before");
        QTest::addColumn<QByteArray>("bytes");
        // An empty function means that nothing is done first: the output still holds its initial
        // line break, saved as CR LF. After Clear the output has no line at all, and the file has
        // no bytes.
        QTest::newRow("right after start-up")
            << std::function<void(TForm1&)>() << QByteArray("\r\n");
        QTest::newRow("after Clear") << std::function<void(TForm1&)>([](TForm1& window) {
            QTest::mouseClick(Controls(window).FlatButton4, Qt::LeftButton);
        }) << QByteArray();
        QTest::newRow("hand edits, UTF-8 when nothing was imported")
            << std::function<void(TForm1&)>([](TForm1& window) {
                   // The no-break space must come out as its own two UTF-8 bytes, C2 A0.
                   // QPlainTextEdit's plain text would turn it into an ordinary space.
                   Controls(window).Memo2->setPlainText(QStringLiteral("x\n你\u00A0\n"));
               })
            << QByteArray("x\r\n\xE4\xBD\xA0\xC2\xA0\r\n");
        QTest::newRow("after Convert") << std::function<void(TForm1&)>([](TForm1& window) {
            Controls(window).Memo1->setPlainText(QStringLiteral("<a href=\"#\">\n"));
            QTest::mouseClick(Controls(window).FlatButton1, Qt::LeftButton);
        }) << Converted(1, "<a href=\"#\">\n");
    }
    void saveWritesTheOutputWithCrLf() {
        QFETCH(std::function<void(TForm1&)>, before);
        QFETCH(QByteArray, bytes);
        if (before) {
            before(*window_);
        }
        // The name exactly as chosen, replaced without a question.
        const QString target = dir_->Write("script", "an older, longer script");
        // The old content is longer than some of the new scripts, so bytes left over from it would
        // show in the comparison.
        Save(target);
        QCOMPARE(PageFolder::Read(target), bytes);
    }

    void saveRefusesWithAMessage_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing folder") << "missing/page.js"
                                        << "x"
                                        << "Cannot create file \"%1\". No such file or directory.";
        QTest::newRow("directory") << ""
                                   << "x"
                                   << "Cannot create file \"%1\". Is a directory.";
        // On Linux this device can be opened, but each write to it fails with "No space left on
        // device", which gives a full disk without filling one.
        QTest::newRow("full disk") << "/dev/full"
                                   << "x"
                                   << "Stream write error. \"%1\": No space left on device.";
        // Half of a surrogate pair is no character by itself. This message names no file, so it
        // has no placeholder to fill.
        QTest::newRow("unencodable") << "page.js" << QString(QChar(0xD800))
                                     << "The script holds a broken character (a lone surrogate) "
                                        "that no encoding can represent.";
    }
    void saveRefusesWithAMessage() {
        QFETCH(QString, target);
        QFETCH(QString, output);
        QFETCH(QString, message);
        // An absolute target such as the device is used as it stands; the others are put in the
        // test folder, and an empty one gives the folder itself.
        const QString path = target.startsWith(u'/') ? target : dir_->filePath(target);
        Controls(*window_).Memo2->setPlainText(output);
        QCOMPARE(MessageOf([&] { Save(path); }), Filled(message, path));
        // A refused save leaves nothing behind: no target, no new folder and no temporary file.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }

    // The file size limit makes the write fail part-way, as a full disk does; a child process
    // takes the limit so that the tests themselves keep writing.
    void aFailedWriteKeepsTheOldFile() {
        const QString target = dir_->Write("page.js", "old content\r\n");
        // The output is 65536 characters against a limit of 4096 bytes, so the write is sure to
        // hit the limit.
        Controls(*window_).Memo2->setPlainText(QString(64 * 1024, u'x'));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // Writing past the limit raises this signal, which would end the child. With the
            // signal ignored, the write fails with "File too large" instead and the program's own
            // error handling runs.
            std::signal(SIGXFSZ, SIG_IGN);
            // Calls the command directly, because a click would raise a message box that nobody
            // answers in the child. The child leaves through _exit, so it runs none of the
            // parent's cleanup: 0 means the expected message, 1 a save that succeeded, 2 another
            // message.
            const tarnwick::FileResult<> saved = Commands().SaveFile(target);
            ::_exit(saved ? 1
                    : saved.error().message ==
                            QStringLiteral("Stream write error. \"%1\": File too large").arg(target)
                        ? 0
                        : 2);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit code, so this is checked before the code is read.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(PageFolder::Read(target), QByteArray("old content\r\n"));
        // The target is still the only file, so the failed save left no partial file beside it.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"page.js"});
    }

    void cancelChangesNothing() {
        const QString existing = dir_->Write("page.html", "<p>");
        Controls(*window_).Memo1->setPlainText(QStringLiteral("source"));
        Controls(*window_).Memo2->setPlainText(QStringLiteral("output"));
        // The empty choice stays in force for both clicks, so it cancels the import and then the
        // save.
        ChooseWithoutDialog(std::nullopt);
        Click(Controls(*window_).FlatButton2);
        Click(Controls(*window_).FlatButton3);
        QCOMPARE(EditorText(*Controls(*window_).Memo1), QStringLiteral("source"));
        QCOMPARE(EditorText(*Controls(*window_).Memo2), QStringLiteral("output"));
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"page.html"});
    }

    // The text Save would write: the script's lines end in CR LF.
    void copyPutsTheWholeOutputOnTheClipboard() {
        Controls(*window_).Memo1->setPlainText(QStringLiteral("<p>\"你\"\u00A0</p>"));
        Click(Controls(*window_).FlatButton1);
        const QString output = EditorText(*Controls(*window_).Memo2);
        // A known text goes in first, so a copy that did nothing would leave it there and fail the
        // comparison.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        Click(Controls(*window_).FlatButton5);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString(output).replace("\n", "\r\n"));
        QCOMPARE(Controls(*window_).Memo2->textCursor().selectionStart(), 0);
        // A line break counts as one position in the document, so the end of a full selection
        // equals the length of the text with LF breaks.
        QCOMPARE(Controls(*window_).Memo2->textCursor().selectionEnd(), output.size());
    }

    void clearEmptiesTheOutputOnly() {
        Controls(*window_).Memo1->setPlainText(QStringLiteral("source"));
        Controls(*window_).Memo2->setPlainText(QStringLiteral("output"));
        Click(Controls(*window_).FlatButton4);
        QCOMPARE(EditorText(*Controls(*window_).Memo1), QStringLiteral("source"));
        QCOMPARE(EditorText(*Controls(*window_).Memo2), QString());
    }

    // Through Qt's own dialog: placed on the monitor, blocking the window, in Chinese, and each
    // of the two opening again on its own last name.
    void theRealDialogsChooseAndRememberTheirNamesApart() {
        dir_->Write("page.html", "<p>1</p>");
        QString placement, title, acceptText, name;
        bool windowBlocked = false;
        // Copies what is to be checked while the dialog is up; the checks themselves run after the
        // click has returned and the dialog is closed.
        const auto look = [&](QWidget& modal) {
            name = modal.objectName();
            const QRect monitor = window_->screen()->geometry();
            const QRect frame = modal.frameGeometry();
            // Puts the actual and the expected corner into one string. On a 1920 by 1080 monitor
            // an 800 by 600 frame gives "560,160 for 560,160": centred across, with a third of the
            // spare height above it.
            placement = QStringLiteral("%1,%2 for %3,%4")
                            .arg(frame.left() - monitor.left())
                            .arg(frame.top() - monitor.top())
                            .arg((monitor.width() - frame.width()) / 2)
                            .arg((monitor.height() - frame.height()) / 3);
            title = modal.windowTitle();
            auto* buttons = modal.findChild<QDialogButtonBox*>();
            acceptText = buttons != nullptr ? buttons->buttons().front()->text() : QString();
            windowBlocked = modal.windowModality() == Qt::ApplicationModal;
        };
        {
            const auto choose = TypeName(dir_->path(), QStringLiteral("page.html"));
            // The look comes before the choice, because choosing closes the dialog.
            ModalAnswers answers({[&](QWidget& modal) {
                look(modal);
                choose(modal);
            }});
            Click(Controls(*window_).FlatButton2);
            QVERIFY(answers.AllAnswered());
        }
        // Compares the first and the third word of the string, the actual and the expected corner.
        QCOMPARE(placement.section(u' ', 0, 0), placement.section(u' ', 2, 2));
        QCOMPARE(name, QStringLiteral("OpenDialog1"));
        // The file-name completer's list would take the next click on the window.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QCOMPARE(title, QStringLiteral("打开"));
        QCOMPARE(acceptText, QStringLiteral("打开(&O)"));
        QVERIFY(windowBlocked);
        QCOMPARE(EditorText(*Controls(*window_).Memo1), QStringLiteral("<p>1</p>"));
        {
            const auto choose = TypeName(dir_->path(), QStringLiteral("out.js"));
            ModalAnswers answers({[&](QWidget& modal) {
                name = modal.objectName();
                choose(modal);
            }});
            Click(Controls(*window_).FlatButton3);
        }
        QCOMPARE(name, QStringLiteral("SaveDialog1"));
        // Nothing was converted, so the saved script is the new window's single line break.
        QCOMPARE(PageFolder::Read(dir_->filePath("out.js")), QByteArray("\r\n"));

        // The file now differs from the output, so a cancelled save that wrote anyway would change
        // it.
        Controls(*window_).Memo2->setPlainText(QStringLiteral("changed"));
        for (QPushButton* button :
             {Controls(*window_).FlatButton2, Controls(*window_).FlatButton3}) {
            QString shownName, shownFolder;
            ModalAnswers answers({[&](QWidget& modal) {
                shownName = FileNameEdit(modal).text();
                shownFolder = static_cast<QFileDialog&>(modal).directory().path();
                // Escape cancels the dialog, so this second round only reads what each one offers
                // and must change neither the page nor the script.
                QTest::keyClick(&FileNameEdit(modal), Qt::Key_Escape);
            }});
            Click(button);
            QCOMPARE(shownName, button == Controls(*window_).FlatButton2 ? "page.html" : "out.js");
            QCOMPARE(shownFolder, dir_->path());
        }
        QCOMPARE(EditorText(*Controls(*window_).Memo1), QStringLiteral("<p>1</p>"));
        QCOMPARE(PageFolder::Read(dir_->filePath("out.js")), QByteArray("\r\n"));
    }

    void theRealDialogReportsAMissingFile() {
        QString message;
        // Two answers in the order the widgets appear: the file dialog first, then the message box
        // that reports the failure.
        ModalAnswers answers(
            {TypeName(dir_->path(), QStringLiteral("missing.html")), ReadMessage(message)});
        Click(Controls(*window_).FlatButton2);
        QCOMPARE(message, QStringLiteral("Cannot open file \"%1\". No such file or directory.")
                              .arg(dir_->filePath("missing.html")));
    }

    // tarnwick FILE: the page is in the source editor once the window is up; a file that cannot
    // be read is reported over the window.
    void aFileNamedAtStartIsImported() {
        // The two bytes before the line break are not valid UTF-8 but form one GB18030 character,
        // so the import has to recognise the encoding.
        const QString path = dir_->Write("page.html", "\xC4\xE3\r\n");
        const auto window = tarnwick::OpenAtStart(*qApp, path);
        // Keeps running the event loop until the text is there, so the test does not depend on
        // whether the import has finished when the window is returned.
        QTRY_COMPARE(EditorText(*Controls(*window).Memo1), QStringLiteral("你\n"));
        QCOMPARE(window->Files().PageEncoding().charset, tarnwick::Charset::Gb18030);
    }
    void aMissingFileNamedAtStartIsReported() {
        const QString path = dir_->filePath("missing.html");
        QString message;
        // Queued before the start, because the message may come up as soon as the window does.
        ModalAnswers answers({ReadMessage(message)});
        const auto window = tarnwick::OpenAtStart(*qApp, path);
        QTRY_VERIFY(answers.AllAnswered());
        // In the words the program loads at its start: the fixed words, the reason in Chinese.
        QCOMPARE(message, QStringLiteral("Cannot open file \"%1\". 没有那个文件或目录.").arg(path));
        QVERIFY(window->isVisible());
    }

    // Anywhere on the window: the source editor, the output editor, a button, the free space.
    void aDroppedFileIsImported_data() {
        QTest::addColumn<QString>("place");
        QTest::newRow("source editor") << "Memo1";
        QTest::newRow("output editor") << "Memo2";
        QTest::newRow("a label") << "Label1";
        QTest::newRow("the window") << "Content";
    }
    void aDroppedFileIsImported() {
        QFETCH(QString, place);
        // The places are found by object name, so renaming one of these widgets in the window
        // breaks its row.
        QWidget* target = window_->findChild<QWidget*>(place);
        if (auto* editor = qobject_cast<QPlainTextEdit*>(target)) {
            target = editor->viewport();
        }
        // Where the drag events reach: the widget under the cursor that takes drops, or else the
        // first of its parents that does.
        while (!target->acceptDrops()) {
            // Sending an event directly skips the search Qt makes for a drop target, so the climb
            // is done here. It relies on some parent of each named place accepting drops.
            target = target->parentWidget();
        }
        Controls(*window_).Memo2->setPlainText(QStringLiteral("kept"));
        const QString path = dir_->Write("page.html", "\xC4\xE3\r\n");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        data.setText(path);                             // file managers send the path as text too
        QCOMPARE(Drop(&data, target), Qt::CopyAction);  // never a move: the file stays
        // Waits for the text, since the import may run only after the drop event has been
        // answered.
        QTRY_COMPARE(EditorText(*Controls(*window_).Memo1), QStringLiteral("你\n"));
        QCOMPARE(EditorText(*Controls(*window_).Memo2), QStringLiteral("kept"));
    }

    void aDroppedMissingFileIsReported() {
        const QString path = dir_->filePath("missing.html");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QString message;
        ModalAnswers answers({ReadMessage(message)});
        // The drop's action is not looked at here; what counts is that the failure reaches the
        // user and the source editor stays empty.
        Drop(&data);
        QTRY_VERIFY(answers.AllAnswered());
        QCOMPARE(message,
                 QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(path));
        QCOMPARE(EditorText(*Controls(*window_).Memo1), QString());
    }

    // Text from another program goes in where it is dropped, and its source is told Copy, so
    // that it keeps its own.
    void droppedTextIsStillInserted_data() {
        QTest::addColumn<QString>("editor");
        QTest::newRow("source editor") << "Memo1";
        QTest::newRow("output editor") << "Memo2";
    }
    void droppedTextIsStillInserted() {
        QFETCH(QString, editor);
        auto* target = window_->findChild<QPlainTextEdit*>(editor);
        // The output editor starts with a line break, which would otherwise stand beside the
        // dropped text.
        target->clear();
        QMimeData data;
        data.setText(QStringLiteral("dropped"));
        // The data holds text and no file address, so it is inserted as text. Copy is expected
        // although Move was proposed, since a source told Move would delete its own text.
        QCOMPARE(Drop(&data, target->viewport()), Qt::CopyAction);
        QCOMPARE(EditorText(*target), QStringLiteral("dropped"));
    }
};

// Supplies a main function with a QApplication, which the widgets, the clipboard and the
// translators need.
QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
