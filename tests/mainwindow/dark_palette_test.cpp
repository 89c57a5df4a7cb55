/*
 * Checks the window's colours under a light and a dark application palette, with ContrastRatio as
 * the common measure. The dark tests set the palette before Open builds the window, so that the
 * window starts under it. VerifyReadable then compares the palettes of the labels, buttons and
 * editors, and InkContrast looks at the pixels an editor really paints. Cleanup removes the window
 * and puts back the palette saved at the start.
 */
#include <QApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "mainwindow/flat_check_box.h"
#include "mainwindow/main_window.h"
#include "mainwindow/readable_palette.h"
#include "mainwindow/window_controls.h"

namespace tarnwick {
namespace {

// The lowest contrast ratio, 4.5:1, that text in use must reach. Disabled text is expected to stay
// below the same figure.
constexpr double kReadable = 4.5;

// Roughly what GNOME's and KDE's dark themes hand to Qt.
QPalette DarkPalette() {
    QPalette dark;
    const QColor light(0xee, 0xee, 0xee);
    const QColor grey(0x35, 0x35, 0x35);
    // All three groups get the same colours, so disabled text starts out looking just like enabled
    // text. The greying test relies on this: any difference it finds was made when the window
    // opened.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Window, grey);
        dark.setColor(group, QPalette::WindowText, light);
        dark.setColor(group, QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
        dark.setColor(group, QPalette::Text, light);
        dark.setColor(group, QPalette::Button, grey);
        dark.setColor(group, QPalette::ButtonText, light);
        dark.setColor(group, QPalette::Light, QColor(0x50, 0x50, 0x50));
        dark.setColor(group, QPalette::Midlight, QColor(0x45, 0x45, 0x45));
        dark.setColor(group, QPalette::Mid, QColor(0x25, 0x25, 0x25));
        dark.setColor(group, QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    return dark;
}

// The best contrast any painted pixel has with the background: text drawn in a readable colour
// has its stroke cores at that colour, however it is smoothed.
double InkContrast(QWidget& widget, const QColor& background) {
    // The result starts at 1, the ratio of two equal colours, so a widget that paints no text
    // gives 1 and fails the readable limit.
    const QImage image = widget.grab().toImage();
    double best = 1;
    // A margin of two pixels is left out on every side, so that a line along the edge is not taken
    // for ink.
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            best = std::max(best, ContrastRatio(image.pixelColor(x, y), background));
        }
    }
    return best;
}

}  // namespace

class DarkPaletteTest : public QObject {
    Q_OBJECT

  private slots:
    // Saved once, before the first test can replace the application's palette.
    void initTestCase() { light_ = QApplication::palette(); }
    void cleanup() {
        // The window goes first, so that it does not live through the change back to the light
        // palette.
        window_.reset();
        QApplication::setPalette(light_);
    }

    void lightDesktopPaletteIsKept() {
        // A precondition: on a dark desktop the saved palette would itself be dark, and the checks
        // below would say nothing about light ones.
        QVERIFY(!IsDark(light_));
        Open();
        QCOMPARE(QApplication::palette(), light_);
        // Qt sets this attribute on a widget that has been given a palette of its own, so its
        // absence shows that the window simply inherits.
        QVERIFY(!window_->testAttribute(Qt::WA_SetPalette));
    }

    void darkPaletteAtStartIsReadable() {
        QApplication::setPalette(DarkPalette());
        Open();
        VerifyReadable();
    }

    // What cannot be used now is greyed, in menus and dialogs too, and the dialogs' icons are
    // the style's dark-on-light ones rather than a dark theme's light ones.
    void darkPaletteGreysWhatIsDisabled() {
        QApplication::setPalette(DarkPalette());
        Open();
        const QPalette palette = QApplication::palette();
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            const QColor enabled = palette.color(QPalette::Active, role);
            const QColor greyed = palette.color(QPalette::Disabled, role);
            QVERIFY2(greyed != enabled, qPrintable(greyed.name()));
            // Greyed text has to lie between two limits: below 4.5 so that it looks disabled,
            // above 2 so that it can still be made out.
            QVERIFY(ContrastRatio(greyed, palette.color(QPalette::Window)) < 4.5);
            QVERIFY(ContrastRatio(greyed, palette.color(QPalette::Window)) > 2.0);
        }
        // The caller owns the menu that createStandardContextMenu returns, hence the unique_ptr.
        std::unique_ptr<QMenu> menu(Controls(*window_).Memo1->createStandardContextMenu());
        for (QAction* action : menu->actions()) {
            // The entry's text depends on the translation loaded, so both forms are looked for.
            // Nothing has been edited in the new window, so there is nothing to redo.
            if (action->text().startsWith(QStringLiteral("&Redo")) ||
                action->text().startsWith(QStringLiteral("重做"))) {
                QVERIFY(!action->isEnabled());
            }
        }
        // The menu has to show the application's greyed colour, which proves that the change
        // reaches beyond the window's own widgets.
        QCOMPARE(menu->palette().color(QPalette::Disabled, QPalette::Text),
                 palette.color(QPalette::Disabled, QPalette::Text));
        QCOMPARE(QIcon::themeName(), QStringLiteral("hicolor"));
    }

  private:
    void Open() {
        window_ = std::make_unique<TForm1>();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void VerifyReadable() {
        TForm1& w = *window_;
        // Content lies behind the labels and options, so its Button colour serves as the paper
        // that their text is measured against.
        const QColor content = w.findChild<QWidget*>("Content")->palette().color(QPalette::Button);
        // A failed QVERIFY2 returns from the lambda only, so the remaining pairs are still checked
        // and one run can report several unreadable colours.
        const auto check = [](const char* what, const QColor& ink, const QColor& paper) {
            const double ratio = ContrastRatio(ink, paper);
            QVERIFY2(ratio >= kReadable, qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                                        .arg(what, ink.name(), paper.name())
                                                        .arg(ratio)));
        };
        // The frame lines are black whatever the palette.
        check("lines", Qt::black, content);
        for (QWidget* text : std::initializer_list<QWidget*>{
                 Controls(w).Label1, Controls(w).Label2, Controls(w).Label3,
                 Controls(w).FlatGroupBox1, Controls(w).FlatRadioButton1,
                 Controls(w).FlatCheckBox1}) {
            check(text->metaObject()->className(), text->palette().color(QPalette::WindowText),
                  content);
        }
        for (QPushButton* button : {Controls(w).FlatButton1, Controls(w).FlatButton5}) {
            // A style may shade a button's face with Light, Midlight or Mid as well as Button, so
            // the text must be readable on each of them.
            for (const auto state :
                 {QPalette::Button, QPalette::Light, QPalette::Midlight, QPalette::Mid}) {
                check("button", button->palette().color(QPalette::ButtonText),
                      button->palette().color(state));
            }
        }
        for (QPlainTextEdit* editor : {Controls(w).Memo1, Controls(w).Memo2}) {
            const QPalette colours = editor->palette();
            // An editor keeps its colours on show while another window is active, so the inactive
            // group counts too. Disabled is left out because greyed text is meant to fall below
            // the limit.
            for (const auto group : {QPalette::Active, QPalette::Inactive}) {
                check("editor", colours.color(group, QPalette::Text),
                      colours.color(group, QPalette::Base));
                check("selection", colours.color(group, QPalette::HighlightedText),
                      colours.color(group, QPalette::Highlight));
            }
            // What is painted, not only what the palette says.
            editor->setPlainText(QStringLiteral("<p>欢迎 Welcome</p>"));
            // Grabbing the viewport leaves out the editor's frame and scroll bars, so the contrast
            // found comes from the text area alone.
            QVERIFY(InkContrast(*editor->viewport(), colours.color(QPalette::Base)) >= kReadable);
        }
    }

    QPalette light_;
    std::unique_ptr<TForm1> window_;
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::DarkPaletteTest)
#include "dark_palette_test.moc"
