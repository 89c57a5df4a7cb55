/*
 * Turns pages into php and perl scripts by clicking through the main window, runs the saved
 * scripts with the installed interpreters and compares their output byte for byte. Both
 * data-driven tests end in SavedScriptPrints, which does the whole trip for one page. The kind
 * that the rows carry is the number of the form counted from 1: it picks the radio button, the
 * interpreter and, less one, the entry in ScriptForms. One test varies the encoding of the page,
 * the other its line breaks and the style of the script.
 */
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "mainwindow/file_commands.h"
#include "mainwindow/flat_check_box.h"
#include "mainwindow/flat_option.h"
#include "mainwindow/main_window.h"
#include "mainwindow/style_choice.h"
#include "mainwindow/window_controls.h"
#include "own_settings.h"
#include "support/encoded_pages.h"

namespace tarnwick {
namespace {

// Chooses the path given last without showing a dialog.
class ChosenFile final : public FileDialogSource {
  public:
    // Import and Save both ask this object for a path, so Give has to come before each of the two
    // clicks.
    void Give(const QString& path) { path_ = path; }
    std::optional<QString> ChooseFile(Purpose, QWidget&, const QString&) override { return path_; }

  private:
    QString path_;
};

}  // namespace

// Import, the exact box, Convert and Save through the real window and real files; the saved
// script run by php and perl prints the page: the same pages tarnwick-convert --exact is tried
// on, a UTF-16 page printed as UTF-8, the encoding its script is saved in.
class PageRoundTripTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void savedScriptPrintsThePage_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("printed");
        // Each page gives two rows, one per interpreter, with the same expected output.
        for (const EncodedPage& page : PagesInEveryEncoding()) {
            const QByteArray bytes = QByteArray::fromStdString(page.page);
            const QByteArray printed = QByteArray::fromStdString(page.printed);
            QTest::addRow("%s php", page.name) << 3 << bytes << printed;
            QTest::addRow("%s perl", page.name) << 5 << bytes << printed;
        }
    }
    void savedScriptPrintsThePage() {
        QFETCH(int, kind);
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, printed);
        SavedScriptPrints(kind, page, printed);
    }

    // Line breaks come back as the page has them, in every style: the window keeps them aside
    // from its editor, and saves a heredoc's lines as they were made.
    void everyLineBreakComesBack_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QByteArray>("page");
        const std::pair<const char*, QByteArray> pages[] = {
            {"CR LF", "<p>\r\n\"a\"\r\n\r\n</p>\r\n"},
            {"CR", "<p>\r\"a\"\r\r</p>\r"},
            {"mixed", "<p>\r\"a\"\n\r\n</p>\r\n"},
            {"no final break", "<p>\n\"a\"\n</p>"},
        };
        // Every kind of line break is paired with every style of both forms, so a style added to
        // either form is tried without a change here.
        for (const auto& [name, page] : pages) {
            for (const int kind : {3, 5}) {
                for (const ScriptStyle& style : ScriptForms()[kind - 1].styles) {
                    const std::string row = std::string(name) + ", " +
                                            std::string(ScriptForms()[kind - 1].plainName) + " " +
                                            std::string(style.name);
                    QTest::newRow(row.c_str())
                        << kind << QString::fromUtf8(style.name.data(), std::ssize(style.name))
                        << page;
                }
            }
        }
    }
    void everyLineBreakComesBack() {
        // The flag is true once the settings folder has been redirected; checking it first keeps
        // ChooseStyle from writing to the user's own settings.
        QVERIFY(kConfigured);
        QFETCH(int, kind);
        QFETCH(QString, style);
        QFETCH(QByteArray, page);
        const ScriptForm& form = ScriptForms()[kind - 1];
        // The row carries just the name of the style, so the style itself is looked up again in
        // the form.
        for (const ScriptStyle& each : form.styles) {
            if (style == QString::fromUtf8(each.name.data(), std::ssize(each.name))) {
                ChooseStyle(form, each);
            }
        }
        SavedScriptPrints(kind, page, page);
        // The choice outlives the window, so the default is put back for later rows. A failed
        // check in SavedScriptPrints returns from that helper alone, and this line still runs.
        ChooseStyle(form, form.DefaultStyle());
    }

  private:
    static void SavedScriptPrints(int kind, const QByteArray& page, const QByteArray& printed) {
        const QString program = kind == 3 ? QStringLiteral("php") : QStringLiteral("perl");
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            QSKIP("the interpreter is not installed on this machine");
        }
        QTemporaryDir dir;
        QFile pageFile(dir.filePath(QStringLiteral("page.html")));
        QVERIFY(pageFile.open(QIODevice::WriteOnly));
        QCOMPARE(pageFile.write(page), page.size());
        // Closing flushes the bytes to disk before the window opens the file.
        pageFile.close();

        // Declared before the window, which uses it by reference, so that it is destroyed after
        // it.
        ChosenFile dialogs;
        TForm1 window(SystemInputMethods(), dialogs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The order of clicks matters: import the page, pick the form, tick the exact box, and
        // only then convert, since the script is made from what is chosen at that moment.
        dialogs.Give(pageFile.fileName());
        QTest::mouseClick(Controls(window).FlatButton2, Qt::LeftButton);
        QTest::mouseClick(
            kind == 3 ? Controls(window).FlatRadioButton3 : Controls(window).FlatRadioButton5,
            Qt::LeftButton);
        QTest::mouseClick(Controls(window).FlatCheckBox1, Qt::LeftButton);
        QVERIFY(Controls(window).FlatCheckBox1->isChecked());
        QTest::mouseClick(Controls(window).FlatButton1, Qt::LeftButton);
        const QString script = dir.filePath(QStringLiteral("page.script"));
        dialogs.Give(script);
        QTest::mouseClick(Controls(window).FlatButton3, Qt::LeftButton);
        QVERIFY(QFile::exists(script));

        QProcess run;
        // With -n php reads no php.ini, so the settings of the machine cannot change what the
        // script prints.
        run.start(program,
                  kind == 3 ? QStringList{QStringLiteral("-n"), script} : QStringList{script});
        QVERIFY(run.waitForFinished(60000));
        // The exit code is checked first, so a script that fails to run is reported as such and
        // not as a difference in output.
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(run.readAllStandardOutput(), printed);
    }
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::PageRoundTripTest)
#include "page_round_trip_test.moc"
