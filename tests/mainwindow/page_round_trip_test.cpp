/*
 * Each test takes a page as bytes, drives a real window by mouse clicks from a page file to a
 * saved script file, then runs the script and compares its output with the bytes expected.
 * SaveScript does the window half for every test, and SavedScriptPrints adds the run for php and
 * perl. The JavaScript tests collect their scripts first and match results to pages by index. A
 * failing QtTest macro returns only from the function it stands in, so callers look at
 * currentTestFailed() before they use a script. Styles are chosen before a window is made and set
 * back to the default afterwards.
 */
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mainwindow/file_commands.h"
#include "mainwindow/flat_check_box.h"
#include "mainwindow/flat_option.h"
#include "mainwindow/main_window.h"
#include "mainwindow/style_choice.h"
#include "mainwindow/window_controls.h"
#include "own_settings.h"
#include "support/encoded_pages.h"
#include "support/runtimes.h"

namespace tarnwick {
namespace {

// Chooses the path given last without showing a dialog.
class ChosenFile final : public FileDialogSource {
  public:
    void Give(const QString& path) { path_ = path; }
    // The purpose is ignored, so the same answer serves import and save; the path has to be
    // changed with Give between the two clicks.
    std::optional<QString> ChooseFile(Purpose, QWidget&, const QString&) override { return path_; }

  private:
    QString path_;
};

// The mixed page holds a lone CR, a lone LF and a CR LF, so a script that settled on one kind of
// break would print different bytes.
const std::pair<const char*, QByteArray> kLineBreakPages[] = {
    {"CR LF", "<p>\r\n\"a\"\r\n\r\n</p>\r\n"},
    {"CR", "<p>\r\"a\"\r\r</p>\r"},
    {"mixed", "<p>\r\"a\"\n\r\n</p>\r\n"},
    {"no final break", "<p>\n\"a\"\n</p>"},
};

}  // namespace

// Import, the exact box, Convert and Save through the real window and real files; the saved
// script run by php and perl prints the page, and the JavaScript one writes it in the browser:
// the same pages tarnwick-convert --exact is tried on, a UTF-16 page printed as UTF-8, the
// encoding its script is saved in.
class PageRoundTripTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs before the first window is made, so that paths asked of QStandardPaths lead to Qt's
    // test locations and not to the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void savedScriptPrintsThePage_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("printed");
        QTest::addColumn<QString>("charset");
        for (const EncodedPage& page : PagesInEveryEncoding()) {
            const QByteArray bytes = QByteArray::fromStdString(page.page);
            const QByteArray printed = QByteArray::fromStdString(page.printed);
            const QString name = QString::fromUtf8(page.name);
            // GB18030 contains GBK, so a gbk page's script can be run under that name. Any name
            // but these two falls through to UTF-8.
            const QString charset = name == u"gbk"            ? QStringLiteral("GB18030")
                                    : name == u"windows-1252" ? QStringLiteral("windows-1252")
                                                              : QStringLiteral("UTF-8");
            // Kinds count from one: 3 is php and 5 is perl, found at ScriptForms()[2] and
            // ScriptForms()[4].
            QTest::addRow("%s php", page.name) << 3 << bytes << printed << charset;
            QTest::addRow("%s perl", page.name) << 5 << bytes << printed << charset;
        }
    }
    void savedScriptPrintsThePage() {
        QFETCH(int, kind);
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, printed);
        QFETCH(QString, charset);
        SavedScriptPrints(kind, page, printed, charset);
    }

    // Every page's exact JavaScript, saved from the window, in one start of the browser.
    void savedJavaScriptWritesThePage() {
        RequireProgram("chromium");
        const std::vector<EncodedPage> pages = PagesInEveryEncoding();
        std::vector<BrowserPage> scripts;
        for (const EncodedPage& page : pages) {
            QByteArray script;
            SaveScript(1, QByteArray::fromStdString(page.page), &script);
            // Without this the loop would go on after a failure and hand the browser an empty
            // script.
            if (QTest::currentTestFailed()) {
                return;
            }
            const std::string_view name = page.name;
            scripts.push_back({script.toStdString(), name == "gbk"            ? "GB18030"
                                                     : name == "windows-1252" ? "windows-1252"
                                                                              : "UTF-8"});
        }
        const std::optional<std::vector<RunResult>> runs = RunInChromium(scripts);
        QVERIFY(runs.has_value());
        // One script was pushed for each page in order, so index i means the same page in pages,
        // scripts and runs.
        for (std::size_t i = 0; i < scripts.size(); ++i) {
            const EncodedPage& page = pages[i];
            // The inner parentheses make a std::string first; without them the name and the
            // literal would be two pointers, which cannot be added.
            QVERIFY2(runs->at(i).exitCode == 0, (page.name + (": " + runs->at(i).out)).c_str());
            QVERIFY2(runs->at(i).out == page.printed, page.name);
        }
    }

    // Line breaks come back as the page has them, in every style: the window keeps them aside
    // from its editor, and saves a heredoc's lines as they were made.
    void everyLineBreakComesBack_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QByteArray>("page");
        for (const auto& [name, page] : kLineBreakPages) {
            // JavaScript, kind 1, has its own test below, which spares a browser start for each
            // row.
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
        QVERIFY(kConfigured);
        QFETCH(int, kind);
        QFETCH(QString, style);
        QFETCH(QByteArray, page);
        const ScriptForm& form = ScriptForms()[kind - 1];
        // The row carries only the style's name, so the style itself is looked up again among
        // those of the form.
        for (const ScriptStyle& each : form.styles) {
            if (style == QString::fromUtf8(each.name.data(), std::ssize(each.name))) {
                ChooseStyle(form, each);
            }
        }
        SavedScriptPrints(kind, page, page);
        // Reached even when the check above fails, since its macros return only from
        // SavedScriptPrints; later tests then start from the default style.
        ChooseStyle(form, form.DefaultStyle());
    }

    // The same pages in every JavaScript style, all in one start of the browser.
    void everyLineBreakComesBackInJavaScript() {
        QVERIFY(kConfigured);
        RequireProgram("chromium");
        const ScriptForm& form = ScriptForms()[0];
        std::vector<BrowserPage> scripts;
        std::vector<std::pair<std::string, QByteArray>> cases;
        for (const ScriptStyle& style : form.styles) {
            ChooseStyle(form, style);
            for (const auto& [name, page] : kLineBreakPages) {
                QByteArray script;
                SaveScript(1, page, &script);
                if (QTest::currentTestFailed()) {
                    // The early return needs its own reset, or the style under test would stay
                    // chosen for the tests that follow.
                    ChooseStyle(form, form.DefaultStyle());
                    return;
                }
                scripts.push_back({script.toStdString(), "UTF-8"});
                // Grows in step with scripts, so that cases[i] names and holds the page for the
                // result at i.
                cases.emplace_back(std::string(name) + ", " + std::string(style.name), page);
            }
        }
        // Set back before the checks below, each of which can leave the function.
        ChooseStyle(form, form.DefaultStyle());
        const std::optional<std::vector<RunResult>> runs = RunInChromium(scripts);
        QVERIFY(runs.has_value());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            QVERIFY2(runs->at(i).exitCode == 0, (cases[i].first + ": " + runs->at(i).out).c_str());
            QVERIFY2(QByteArray::fromStdString(runs->at(i).out) == cases[i].second,
                     cases[i].first.c_str());
        }
    }

  private:
    static void RequireProgram(const char* program) {
        if (const std::optional<std::string> missing = MissingProgram(program)) {
            if (MissingProgramFails()) {
                QFAIL(missing->c_str());
            }
            QSKIP(missing->c_str());
        }
    }

    // Imports the page, converts it exactly as the form of kind and saves the script.
    static void SaveScript(int kind, const QByteArray& page, QByteArray* script) {
        // Holds both the page and the script and is deleted on return, so the script is handed
        // back as bytes. On a failure *script is left as the caller passed it.
        QTemporaryDir dir;
        QFile pageFile(dir.filePath(QStringLiteral("page.html")));
        QVERIFY(pageFile.open(QIODevice::WriteOnly));
        QCOMPARE(pageFile.write(page), page.size());
        // Closing flushes the page to disk before the window reads it.
        pageFile.close();

        // Declared before the window, so it is destroyed after it and is there for each click that
        // asks for a path.
        ChosenFile dialogs;
        TForm1 window(SystemInputMethods(), dialogs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        dialogs.Give(pageFile.fileName());
        QTest::mouseClick(Controls(window).FlatButton2, Qt::LeftButton);
        // Indexed by kind - 1: kind 5 takes the last entry. Kinds 2 and 4 have no button here and
        // must not be passed.
        FlatOption* const options[] = {Controls(window).FlatRadioButton1, nullptr,
                                       Controls(window).FlatRadioButton3, nullptr,
                                       Controls(window).FlatRadioButton5};
        QTest::mouseClick(options[kind - 1], Qt::LeftButton);
        QTest::mouseClick(Controls(window).FlatCheckBox1, Qt::LeftButton);
        // A click toggles the box, so this also fails if the box was already checked when the
        // window opened.
        QVERIFY(Controls(window).FlatCheckBox1->isChecked());
        QTest::mouseClick(Controls(window).FlatButton1, Qt::LeftButton);
        const QString path = dir.filePath(QStringLiteral("page.script"));
        dialogs.Give(path);
        QTest::mouseClick(Controls(window).FlatButton3, Qt::LeftButton);
        QFile saved(path);
        // The path is new in this directory, so opening it fails if the save wrote no file.
        QVERIFY(saved.open(QIODevice::ReadOnly));
        *script = saved.readAll();
    }

    static void SavedScriptPrints(int kind, const QByteArray& page, const QByteArray& printed,
                                  const QString& charset = QStringLiteral("UTF-8")) {
        const std::string form(ScriptForms()[kind - 1].plainName);
        // The program depends on the charset as well as on the form, so both are settled before a
        // window is opened.
        RequireProgram(ProgramFor(form, charset.toStdString()));
        if (QTest::currentTestFailed()) {
            return;
        }
        QByteArray script;
        SaveScript(kind, page, &script);
        if (QTest::currentTestFailed()) {
            return;
        }
        const std::optional<RunResult> run =
            RunScript(form, script.toStdString(), charset.toStdString());
        QVERIFY(run.has_value());
        // Checked before the output, so that a script that stops with an error shows what it
        // printed.
        QVERIFY2(run->exitCode == 0, run->out.c_str());
        QCOMPARE(QByteArray::fromStdString(run->out), printed);
    }
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::PageRoundTripTest)
#include "page_round_trip_test.moc"
