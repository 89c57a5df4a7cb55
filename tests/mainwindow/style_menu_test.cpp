/*
 * Checks the submenu of output styles: that it lists the styles of the chosen script form, that
 * picking one changes what Convert writes, and that the choice reaches a window made later. The
 * choice is stored per form in the settings, outside the window, so init clears them before it
 * makes one. StyleMenu opens the output editor's context menu and leaves it open for the test to
 * inspect and close.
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
        // Cleared before the window is made, so that a style chosen by the test before does not
        // carry over.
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
        QMenu* styles = StyleMenu();
        QVERIFY(styles != nullptr);
        const ScriptForm& php = *FormNamed("php");
        QCOMPARE(styles->actions().size(), static_cast<qsizetype>(php.styles.size()));
        QVERIFY(styles->actions().front()->isChecked());
        styles->actions().back()->trigger();
        // The popup is closed before the test goes on to click in the window.
        QApplication::activePopupWidget()->close();

        // The picked style quotes the page in a nowdoc, where $x stays literal. PHP drops the
        // break just before the closing HTML, so the page's own final break needs the empty line
        // after it.
        Controls(*window_).Memo1->setPlainText(QStringLiteral("<p>$x</p>\n"));
        QTest::mouseClick(Controls(*window_).FlatButton1, Qt::LeftButton);
        QCOMPARE(EditorText(*Controls(*window_).Memo2),
                 QStringLiteral("<?php\necho <<<'HTML'\n<p>$x</p>\n\nHTML;\n?>\n"));
        // The other forms keep their own choice.
        QCOMPARE(&ChosenStyle(*FormNamed("perl")), &FormNamed("perl")->DefaultStyle());
    }

    // Kept between runs: a new window's menu has it checked, and so does Convert.
    void theChoiceIsKeptPerForm() {
        const ScriptForm& script = *FormNamed("javascript");
        ChooseStyle(script, *script.StyleNamed("template"));
        // The choice is made before this window exists, so the window can only have it from
        // outside itself.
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
        // The backtick would end the template literal and is escaped. The backslash after the
        // opening one continues the line, so the break there adds nothing to the page.
        Controls(*window_).Memo1->setPlainText(QStringLiteral("a`b\n"));
        QTest::mouseClick(Controls(*window_).FlatButton1, Qt::LeftButton);
        QVERIFY2(EditorText(*Controls(*window_).Memo2)
                     .contains(QStringLiteral("const html = `\\\na\\`b\n`;")),
                 qPrintable(EditorText(*Controls(*window_).Memo2)));
    }

  private:
    // Returns null if no popup opened or it has no style entry. The submenu is reached through the
    // popup, so callers finish with it before they close that.
    QMenu* StyleMenu() {
        emit Controls(*window_).Memo2->customContextMenuRequested(QPoint(10, 10));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return nullptr;
        }
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("输出样式")) {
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
