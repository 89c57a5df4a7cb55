#include "mainwindow/readable_palette.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace tarnwick {
namespace {

double RelativeLuminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// The style's standard palette is no help: Fusion returns the desktop's, dark or not. So this is
// Qt's own light palette, its selection a darker blue so that white on it reaches 4.5:1.
QPalette LightPalette() {
    const QColor grey(0xef, 0xef, 0xef);
    QPalette palette(Qt::black, grey, Qt::white, QColor(0x9f, 0x9f, 0x9f), QColor(0xb8, 0xb8, 0xb8),
                     Qt::black, Qt::white, Qt::white, grey);
    palette.setColor(QPalette::Highlight, QColor(0x24, 0x70, 0xa8));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // Greyed text for what cannot be used now: a menu's 重做 with nothing to redo, a dialog's
    // 打开 with no file chosen.
    const QColor greyed(0x8c, 0x8c, 0x8c);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Disabled, role, greyed);
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, grey);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x9f, 0x9f, 0x9f));
    return palette;
}

}  // namespace

bool IsDark(const QPalette& palette) {
    return RelativeLuminance(palette.color(QPalette::WindowText)) >
           RelativeLuminance(palette.color(QPalette::Window));
}

void KeepReadable(QWidget& window) {
    if (!IsDark(QApplication::palette())) {
        return;
    }
    // The window's style sheet keeps its widgets from inheriting a palette from their parents:
    // each takes the application's when it is made, so that is the one to replace, and so the
    // dialogs match the window. The window itself was made before.
    QApplication::setPalette(LightPalette());
    window.setPalette(QApplication::palette());
    // A dark theme's icons are drawn light for a dark background and vanish on this one (the file
    // dialog's Up and New Folder). hicolor holds no such icons, so the style's own dark-on-light
    // ones are taken, while the program's own icon is still found there.
    QIcon::setThemeName(QStringLiteral("hicolor"));
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double first = RelativeLuminance(a);
    const double second = RelativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

}  // namespace tarnwick
