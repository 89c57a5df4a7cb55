/*
 * Drives a real TForm1 with simulated keys and clicks, then checks where the focus went, which
 * option is checked, what ScriptKind holds and what a command did. QtTest calls init before each
 * test and each data row, so every case starts from a new, active window. ScriptKind lives outside
 * that window, so tests read it, and once write it, directly. Import and Save are recognised by
 * the dialog they ask for, so no test here needs a file. Widgets are reached through Controls, or
 * by object name where a data row chooses one.
 */
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "mainwindow/editor_text.h"
#include "mainwindow/flat_check_box.h"
#include "mainwindow/flat_option.h"
#include "mainwindow/main_window.h"
#include "mainwindow/window_controls.h"

namespace tarnwick {
namespace {

// Notes which dialog a command asked for, and cancels it.
class AskedDialogs final : public FileDialogSource {
  public:
    // The return value stands for a user who cancels, so the command ends without a path and the
    // editors keep what the test put there.
    std::optional<QString> ChooseFile(Purpose purpose, QWidget&, const QString&) override {
        asked << (purpose == Purpose::Open ? "open" : "save");
        return std::nullopt;
    }
    // Holds one entry per request in order, so a comparison with a one-item list also fails if a
    // command asked twice.
    QStringList asked;
};

}  // namespace

// Three states are checked apart, because they can differ: the focused option, the checked option
// and ScriptKind. After Right on option 1, for example, the focus is on option 2 while option 1 is
// still checked and ScriptKind is still 1. Options are numbered 1 to 6, and that number is also
// the ScriptKind a click sets.
class WindowKeyboardTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        // The dialogs object outlives each window, so requests from the row before must go, or a
        // later comparison with a one-item list would fail.
        dialogs_.asked.clear();
        window_ = std::make_unique<TForm1>(SystemInputMethods(), dialogs_);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        // QApplication::focusWidget() reports a widget only in the active window, so the focus
        // checks would fail without this wait. A failure here also keeps QtTest from running the
        // test itself.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    // Destroys the old window before the next init. Otherwise make_unique would build the new
    // window while the old one was still alive.
    void cleanup() { window_.reset(); }

    void startsOnJavaScriptWithTheFocusAndTheKindToMatch() {
        QVERIFY(Controls(*window_).FlatRadioButton1->isChecked());
        QCOMPARE(QApplication::focusWidget(), Controls(*window_).FlatRadioButton1);
        QCOMPARE(ScriptKind, 1);
        for (QRadioButton* other : Options().mid(1)) {
            QVERIFY(!other->isChecked());
        }
    }

    // Qt draws the focus mark only once the window has seen keyboard focus moves.
    void theFocusedOptionShowsItsMarkFromTheStart() {
        QVERIFY(window_->testAttribute(Qt::WA_KeyboardFocusChange));
        QVERIFY(Controls(*window_).FlatRadioButton1->hasFocus());
        // The option keeps the focus between the two grabs and only the attribute changes, so a
        // difference between the images comes from the focus mark and not from losing the focus.
        const QImage marked = Controls(*window_).FlatRadioButton1->grab().toImage();
        window_->setAttribute(Qt::WA_KeyboardFocusChange, false);
        QVERIFY(Controls(*window_).FlatRadioButton1->grab().toImage() != marked);
    }

    void shortcutsRunTheCommandsFromAnywhere_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("command");
        // Return and Enter are separate keys in Qt, the second being the one on the keypad, so
        // Convert needs a row for both.
        const std::pair<QKeySequence, const char*> shortcuts[] = {
            {Qt::CTRL | Qt::Key_Return, "Convert"},
            {Qt::CTRL | Qt::Key_Enter, "Convert"},
            {Qt::CTRL | Qt::Key_O, "Import"},
            {Qt::CTRL | Qt::Key_S, "Save"},
            {Qt::CTRL | Qt::SHIFT | Qt::Key_C, "Copy"},
            {Qt::CTRL | Qt::SHIFT | Qt::Key_Delete, "Clear"},
        };
        // Two editors, an option and a button stand for the places the focus can be: 4 places
        // times 6 shortcuts gives 24 rows.
        for (const char* focus : {"Memo1", "Memo2", "FlatRadioButton1", "FlatButton3"}) {
            for (const auto& [keys, command] : shortcuts) {
                QTest::addRow("%s in %s", qPrintable(keys.toString()), focus)
                    << focus << keys << command;
            }
        }
    }
    // Works out which command ran from its traces, then compares that name with the expected one.
    // The starting texts differ so that each trace is distinct: the clipboard holds "before", so
    // "output" there can come only from this row's Copy, and the second editor is not empty, so an
    // empty one means Clear.
    void shortcutsRunTheCommandsFromAnywhere() {
        QFETCH(QString, focus);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, command);
        Controls(*window_).Memo1->setPlainText(QStringLiteral("a"));
        Controls(*window_).Memo2->setPlainText(QStringLiteral("output"));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        auto* target = window_->findChild<QWidget*>(focus);
        target->setFocus();
        QTest::keySequence(target, keys);

        const QString output = EditorText(*Controls(*window_).Memo2);
        // The first match wins. A command that left no trace gives "nothing", which matches no row
        // and so fails with a readable name.
        const QString effect = output.contains("document.writeln(\"a\");")        ? "Convert"
                               : dialogs_.asked == QStringList{"open"}            ? "Import"
                               : dialogs_.asked == QStringList{"save"}            ? "Save"
                               : QGuiApplication::clipboard()->text() == "output" ? "Copy"
                               : output.isEmpty()                                 ? "Clear"
                                                                                  : "nothing";
        QCOMPARE(effect, command);
        QCOMPARE(EditorText(*Controls(*window_).Memo1), QStringLiteral("a"));  // never typed into
    }

    // Convert answers to two key sequences, but its tip names just Ctrl+Return.
    void eachButtonsToolTipNamesItsShortcut_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tip");
        QTest::newRow("Convert") << "FlatButton1"
                                 << "开始转换 (Ctrl+Return)";
        QTest::newRow("Import") << "FlatButton2"
                                << "从文件导入 (Ctrl+O)";
        QTest::newRow("Save") << "FlatButton3"
                              << "保存为文件 (Ctrl+S)";
        QTest::newRow("Clear") << "FlatButton4"
                               << "清除 (Ctrl+Shift+Del)";
        QTest::newRow("Copy") << "FlatButton5"
                              << "复制 (Ctrl+Shift+C)";
    }
    void eachButtonsToolTipNamesItsShortcut() {
        QFETCH(QString, button);
        QFETCH(QString, tip);
        QCOMPARE(window_->findChild<QPushButton*>(button)->toolTip(), tip);
    }

    // Alt+1 to Alt+6 pick a form as a click on its option does, from anywhere in the window, and
    // the focus (and its mark) goes with it, so that Space and Tab then act from there.
    void altAndANumberPicksTheForm_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("kind");
        for (const QString& focus : {QStringLiteral("Memo1"), QStringLiteral("Memo2"),
                                     QStringLiteral("FlatRadioButton1")}) {
            for (int kind = 1; kind <= 6; ++kind) {
                QTest::addRow("Alt+%d in %s", kind, qPrintable(focus)) << focus << kind;
            }
        }
    }
    void altAndANumberPicksTheForm() {
        QFETCH(QString, focus);
        QFETCH(int, kind);
        auto* target = window_->findChild<QWidget*>(focus);
        target->setFocus();
        // The digit keys have consecutive codes, so Key_0 + 3 is Key_3.
        QTest::keyClick(target, static_cast<Qt::Key>(Qt::Key_0 + kind), Qt::AltModifier);
        QCOMPARE(ScriptKind, kind);
        QVERIFY(Options()[kind - 1]->isChecked());
        QCOMPARE(Options()[kind - 1]->toolTip(),
                 QStringLiteral("%1 (Alt+%2)").arg(Options()[kind - 1]->text()).arg(kind));
        QCOMPARE(EditorText(*Controls(*window_).Memo1), QString());  // never typed into
        QCOMPARE(QApplication::focusWidget(), Options()[kind - 1]);
        // Space on the option just picked must change nothing; Tab from it must then lead to the
        // first editor, as it does after a click.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(ScriptKind, kind);
        QVERIFY(Options()[kind - 1]->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Controls(*window_).Memo1);
    }

    // Ctrl+E ticks and unticks 精确转义 from anywhere; its tip names the key.
    void ctrlETogglesExactEscaping() {
        Controls(*window_).Memo1->setFocus();
        QTest::keyClick(Controls(*window_).Memo1, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(Controls(*window_).FlatCheckBox1->isChecked());
        QTest::keyClick(Controls(*window_).Memo1, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(!Controls(*window_).FlatCheckBox1->isChecked());
        // Retries until the tip matches or the time runs out, so the tip may be set a little after
        // the key. The line break at the end of the prefix means that more text must follow the
        // key's name.
        QTRY_VERIFY(Controls(*window_).FlatCheckBox1->toolTip().startsWith(
            QStringLiteral("精确转义 (Ctrl+E)\n")));
    }

    // Selects option 4 first, to show that the group's place in the cycle follows the selection
    // and is not fixed to option 1. The backward walk starts at Memo1, where the forward walk
    // ended.
    void tabCyclesSelectedOptionAndBothEditors() {
        Click(Controls(*window_).FlatRadioButton4);
        const QList<QWidget*> forward{Controls(*window_).Memo1, Controls(*window_).Memo2,
                                      Controls(*window_).FlatRadioButton4,
                                      Controls(*window_).Memo1};
        for (QWidget* expected : forward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        const QList<QWidget*> backward{Controls(*window_).FlatRadioButton4,
                                       Controls(*window_).Memo2, Controls(*window_).Memo1};
        for (QWidget* expected : backward) {
            // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        QCOMPARE(ScriptKind, 4);
    }

    // An unselected option leaves the group both ways without stopping at the selected one, while
    // Shift+Tab from a button does stop at it.
    void tabFromAButtonOrAnUnselectedOptionLeavesTheGroup_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        QTest::newRow("Convert, Tab") << "FlatButton1" << int(Qt::Key_Tab) << "Memo1";
        QTest::newRow("Save, Tab") << "FlatButton3" << int(Qt::Key_Tab) << "Memo1";
        QTest::newRow("Copy, Shift+Tab")
            << "FlatButton5" << int(Qt::Key_Backtab) << "FlatRadioButton1";
        QTest::newRow("unselected option, Tab")
            << "FlatRadioButton3" << int(Qt::Key_Tab) << "Memo1";
        QTest::newRow("unselected option, Shift+Tab")
            << "FlatRadioButton3" << int(Qt::Key_Backtab) << "Memo2";
    }
    void tabFromAButtonOrAnUnselectedOptionLeavesTheGroup() {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        auto* start = window_->findChild<QWidget*>(from);
        start->setFocus();
        QTest::keyClick(start, Qt::Key(key),
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), window_->findChild<QWidget*>(to));
        QVERIFY(Controls(*window_).FlatRadioButton1->isChecked());
    }

    void onlyTheSelectedOptionAndTheEditorsAreTabStops() {
        for (QPushButton* button : Buttons()) {
            QCOMPARE(button->focusPolicy(), Qt::ClickFocus);
        }
        for (QRadioButton* option : Options()) {
            // Tests the Tab bit alone, since an option's policy may also allow focus by click. The
            // buttons above are compared with the whole policy.
            QCOMPARE(bool(option->focusPolicy() & Qt::TabFocus), option->isChecked());
        }
        // Selecting another option must move the tab stop: option 6 gains the bit and option 1
        // loses it.
        Click(Controls(*window_).FlatRadioButton6);
        QVERIFY(Controls(*window_).FlatRadioButton6->focusPolicy() & Qt::TabFocus);
        QVERIFY(!(Controls(*window_).FlatRadioButton1->focusPolicy() & Qt::TabFocus));
    }

    void arrowsMoveTheFocusRoundTheGroupWithoutSelecting_data() {
        QTest::addColumn<int>("start");  // option number, 1..6
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("next");
        QTest::newRow("right") << 1 << int(Qt::Key_Right) << 2;
        QTest::newRow("down") << 3 << int(Qt::Key_Down) << 4;
        QTest::newRow("left") << 3 << int(Qt::Key_Left) << 2;
        QTest::newRow("up") << 2 << int(Qt::Key_Up) << 1;
        QTest::newRow("right wraps to the first") << 6 << int(Qt::Key_Right) << 1;
        QTest::newRow("left wraps to the last") << 1 << int(Qt::Key_Left) << 6;
        QTest::newRow("up wraps to the last") << 1 << int(Qt::Key_Up) << 6;
    }
    // Option 1 stays checked throughout, even in rows that start elsewhere: from 6, Right focuses
    // option 1 by wrapping, and from 3, Left focuses option 2, with ScriptKind 1 in both.
    void arrowsMoveTheFocusRoundTheGroupWithoutSelecting() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, next);
        Options()[start - 1]->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(QApplication::focusWidget(), Options()[next - 1]);
        QVERIFY(Controls(*window_).FlatRadioButton1->isChecked());
        QCOMPARE(ScriptKind, 1);
    }

    // Right moves the focus from option 1 to option 2, which then receives the keys that might
    // activate it. This covers plain keys; Alt with a number does select.
    void keyboardNeverSelectsAnOption() {
        QTest::keyClick(Controls(*window_).FlatRadioButton1, Qt::Key_Right);
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Select, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(Controls(*window_).FlatRadioButton2, key);
        }
        QCOMPARE(QApplication::focusWidget(), Controls(*window_).FlatRadioButton2);
        QVERIFY(!Controls(*window_).FlatRadioButton2->isChecked());
        QVERIFY(Controls(*window_).FlatRadioButton1->isChecked());
        QCOMPARE(ScriptKind, 1);
    }

    void clickOnAnOptionSelectsFocusesAndSetsTheKind_data() {
        QTest::addColumn<int>("option");
        for (int option = 1; option <= 6; ++option) {
            QTest::addRow("option %d", option) << option;
        }
    }
    void clickOnAnOptionSelectsFocusesAndSetsTheKind() {
        QFETCH(int, option);
        QRadioButton* clicked = Options()[option - 1];
        Click(clicked);
        QCOMPARE(ScriptKind, option);
        QVERIFY(clicked->isChecked());
        QCOMPARE(QApplication::focusWidget(), clicked);
        for (QRadioButton* other : Options()) {
            QCOMPARE(other->isChecked(), other == clicked);
        }
    }

    void clickOnTheSelectedOptionStillSetsTheKind() {
        // No option sets 0, so the 1 below must come from this click. A radio button that is
        // already checked emits no toggled signal when clicked, so the kind has to be set by the
        // click itself.
        ScriptKind = 0;
        Click(Controls(*window_).FlatRadioButton1);
        QCOMPARE(ScriptKind, 1);
        QVERIFY(Controls(*window_).FlatRadioButton1->isChecked());
    }

    // Clicks two pixels from the right edge, at mid height. A plain QRadioButton may ignore a
    // click beyond its mark and label, so this holds the option to accepting its full width.
    void theWholeOptionTakesTheClick() {
        QRadioButton* php = Controls(*window_).FlatRadioButton3;
        QTest::mouseClick(php, Qt::LeftButton, {}, QPoint(php->width() - 2, php->height() / 2));
        QVERIFY(php->isChecked());
        QCOMPARE(ScriptKind, 3);
    }

    void buttonTakesTheFocusAndKeepsItSoSpaceRepeats() {
        Controls(*window_).Memo1->setPlainText("x");
        QTest::mouseClick(Controls(*window_).FlatButton1, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), Controls(*window_).FlatButton1);
        QVERIFY(EditorText(*Controls(*window_).Memo2).contains("document.writeln(\"x\");"));

        // Overwrites the first result, so that the converted line found below can come only from
        // the Space key. Setting the text leaves the focus on the button.
        Controls(*window_).Memo2->setPlainText("edited by hand");
        QTest::keyClick(Controls(*window_).FlatButton1, Qt::Key_Space);
        QCOMPARE(QApplication::focusWidget(), Controls(*window_).FlatButton1);
        QVERIFY(EditorText(*Controls(*window_).Memo2).contains("document.writeln(\"x\");"));
    }

    // Plain Return must stay with the editor; with Ctrl it runs Convert instead.
    void returnMakesANewLineInTheEditors() {
        for (QPlainTextEdit* memo : {Controls(*window_).Memo1, Controls(*window_).Memo2}) {
            memo->setFocus();
            memo->clear();
            QTest::keyClicks(memo, "ab");
            QTest::keyClick(memo, Qt::Key_Return);
            QTest::keyClicks(memo, "c");
            QCOMPARE(EditorText(*memo), QStringLiteral("ab\nc"));
            QCOMPARE(QApplication::focusWidget(), memo);
        }
    }

  private:
    // The order matters: index 0 is option 1, so tests use kind - 1 as the index and mid(1) for
    // all but the first.
    QList<QRadioButton*> Options() const {
        return {Controls(*window_).FlatRadioButton1, Controls(*window_).FlatRadioButton2,
                Controls(*window_).FlatRadioButton3, Controls(*window_).FlatRadioButton4,
                Controls(*window_).FlatRadioButton5, Controls(*window_).FlatRadioButton6};
    }
    QList<QPushButton*> Buttons() const {
        return {Controls(*window_).FlatButton1, Controls(*window_).FlatButton2,
                Controls(*window_).FlatButton3, Controls(*window_).FlatButton4,
                Controls(*window_).FlatButton5};
    }
    // A click near the option's circular mark, as a user aims.
    static void Click(QRadioButton* option) {
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
    }

    // Declared before the window, which uses it for its dialogs, so that it is destroyed after the
    // window.
    AskedDialogs dialogs_;
    std::unique_ptr<TForm1> window_;
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::WindowKeyboardTest)
#include "window_keyboard_test.moc"
