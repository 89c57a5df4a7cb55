/*
 * Checks the style submenu of the output editor's context menu against the script styles that
 * Convert uses. Each test clicks an option to select a form, opens the menu by the editor's own
 * signal, and compares its entries with the form's table of styles. A choice belongs to one form
 * and outlives the window, so the stored settings are cleared before each test. The menu describes
 * the script that is shown, and falls back to the selected option when the output editor holds no
 * script.
 */
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "mainwindow/editor_text.h"
#include "mainwindow/flat_option.h"
#include "mainwindow/main_window.h"
#include "mainwindow/style_choice.h"
#include "mainwindow/window_controls.h"
#include "own_settings.h"

namespace tarnwick {

class StyleMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        // Has to come before the window is made: a style kept by an earlier test would otherwise
        // replace the default that these tests start from.
        QSettings(QStringLiteral("tarnwick"), QStringLiteral("tarnwick")).clear();
        window_ = std::make_unique<TForm1>();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() { window_.reset(); }

    // The output editor's menu lists the styles of the form last clicked, the chosen one checked;
    // Convert writes in the one picked.
    void theMenuChoosesTheStyleConvertUses() {
        QVERIFY(kConfigured);
        QTest::mouseClick(Controls(*window_).FlatRadioButton3, Qt::LeftButton);
        // The submenu belongs to the context menu, which stays open, so the test closes that popup
        // itself before it clicks in the window.
        QMenu* styles = StyleMenu();
        QVERIFY(styles != nullptr);
        const ScriptForm& php = *FormNamed("php");
        QCOMPARE(styles->actions().size(), static_cast<qsizetype>(php.styles.size()));
        // With no stored choice the form's first style is the one in use.
        QVERIFY(styles->actions().front()->isChecked());
        styles->actions().back()->trigger();
        QApplication::activePopupWidget()->close();

        Controls(*window_).Memo1->setPlainText(QStringLiteral("<p>$x</p>\n"));
        QTest::mouseClick(Controls(*window_).FlatButton1, Qt::LeftButton);
        // The quoted 'HTML' marker keeps php from expanding $x. Php drops the break before the
        // closing marker, so the empty line is there to preserve the page's own final line break.
        QCOMPARE(EditorText(*Controls(*window_).Memo2),
                 QStringLiteral("<?php\necho <<<'HTML'\n<p>$x</p>\n\nHTML;\n?>\n"));
        // The other forms keep their own choice.
        QCOMPARE(&ChosenStyle(*FormNamed("perl")), &FormNamed("perl")->DefaultStyle());
    }

    // Kept between runs: a new window's menu has it checked, and so does Convert.
    void theChoiceIsKeptPerForm() {
        const ScriptForm& script = *FormNamed("javascript");
        ChooseStyle(script, *script.StyleNamed("template"));
        // The new window is built while the old one still exists, and the old one is destroyed by
        // the assignment.
        window_ = std::make_unique<TForm1>();
        window_->show();
        QTest::mouseClick(Controls(*window_).FlatRadioButton1, Qt::LeftButton);
        QMenu* styles = StyleMenu();
        QVERIFY(styles != nullptr);
        QAction* checked = nullptr;
        for (QAction* action : styles->actions()) {
            checked = action->isChecked() ? action : checked;
        }
        QVERIFY(checked != nullptr);
        QCOMPARE(checked->text(), QString::fromUtf8(script.StyleNamed("template")->label));
        QApplication::activePopupWidget()->close();
        Controls(*window_).Memo1->setPlainText(QStringLiteral("a`b\n"));
        QTest::mouseClick(Controls(*window_).FlatButton1, Qt::LeftButton);
        // The backslash after the opening backtick joins the lines, so the string starts at "a",
        // and the page's own backtick is escaped.
        QVERIFY2(EditorText(*Controls(*window_).Memo2)
                     .contains(QStringLiteral("const html = `\\\na\\`b\n`;")),
                 qPrintable(EditorText(*Controls(*window_).Memo2)));
    }

    // The menu follows the script in the output editor, made in any form and style, whatever
    // option is selected since; its title names the form. With no script there, the option's.
    void theMenuListsTheFormOfTheScriptShown_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("style");
        // Forms are numbered from 1, as the option buttons are, so one number finds both the form
        // and its button.
        for (int kind = 1; kind <= kFormCount; ++kind) {
            for (const ScriptStyle& style : FormNumbered(kind).styles) {
                QTest::addRow("%s %s", FormNumbered(kind).plainName.data(), style.name.data())
                    << kind << QString::fromUtf8(style.name);
            }
        }
    }
    void theMenuListsTheFormOfTheScriptShown() {
        QFETCH(int, kind);
        QFETCH(QString, style);
        const ScriptForm& made = FormNumbered(kind);
        ChooseStyle(made, *made.StyleNamed(style.toStdString()));
        // Selects the form before Convert, which writes in the style chosen for it just above.
        QTest::mouseClick(Option(kind), Qt::LeftButton);
        Controls(*window_).Memo1->setPlainText(QStringLiteral("<p class=\"a\">b</p>\n"));
        QTest::mouseClick(Controls(*window_).FlatButton1, Qt::LeftButton);
        // Another option, that Convert would use next.
        const int next = kind % kFormCount + 1;
        QTest::mouseClick(Option(next), Qt::LeftButton);
        QCOMPARE(StyleMenuTitle(),
                 QStringLiteral("输出样式（%1）").arg(QString::fromUtf8(made.name)));
        QMenu* styles = StyleMenu();
        QVERIFY(styles != nullptr);
        QCOMPARE(styles->actions().size(), static_cast<qsizetype>(made.styles.size()));
        QApplication::activePopupWidget()->close();

        // Text that is no script of any form leaves the menu nothing to recognise, so its title
        // must now name the option clicked last.
        Controls(*window_).Memo2->setPlainText(QStringLiteral("<p>not a script</p>"));
        QCOMPARE(StyleMenuTitle(),
                 QStringLiteral("输出样式（%1）").arg(QString::fromUtf8(FormNumbered(next).name)));
        QApplication::activePopupWidget()->close();
    }

  private:
    // Finds the button by its object name, so kind 3 is FlatRadioButton3; the result is null if no
    // such child exists.
    FlatOption* Option(int kind) {
        return window_->findChild<FlatOption*>(QStringLiteral("FlatRadioButton%1").arg(kind));
    }

    QString StyleMenuTitle() {
        QMenu* styles = StyleMenu();
        return styles != nullptr ? styles->title() : QStringLiteral("(no style menu)");
    }

    // Opens the context menu by emitting the editor's signal, then looks it up as the active
    // popup, so the handler must show the menu and return without waiting for a choice. The popup
    // is left open and the returned submenu is part of it. Gives null if no menu came up or it has
    // no style entry.
    QMenu* StyleMenu() {
        emit Controls(*window_).Memo2->customContextMenuRequested(QPoint(10, 10));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return nullptr;
        }
        for (QAction* action : menu->actions()) {
            // Compares just the start, because the form's name follows in brackets and changes
            // with the script.
            if (action->text().startsWith(QStringLiteral("输出样式"))) {
                return action->menu();
            }
        }
        return nullptr;
    }

    std::unique_ptr<TForm1> window_;
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::StyleMenuTest)
#include "style_menu_test.moc"
