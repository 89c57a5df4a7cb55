#include "mainwindow/flat_style.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

namespace tarnwick {
namespace {

QFont FontOf(const QStringList& families, int pixelSize) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    return font;
}

bool IsInstalled(const QStringList& installed, const QString& family) {
    // A family that several foundries make is listed once for each, as "Family [Foundry]".
    const QString withFoundry = family + QStringLiteral(" [");
    return std::any_of(installed.begin(), installed.end(), [&](const QString& name) {
        return name.compare(family, Qt::CaseInsensitive) == 0 ||
               name.startsWith(withFoundry, Qt::CaseInsensitive);
    });
}

// The designed families this machine lacks, taken off the front of the list where a later one is
// installed. Qt would show that later one all the same, but first asks fontconfig to sort every
// font for each missing name, for each script the text uses.
QStringList InstalledFirst(QStringList families) {
    const QStringList installed = QFontDatabase::families();
    const auto missing = [&](const QString& family) { return !IsInstalled(installed, family); };
    const auto firstInstalled = std::find_if_not(families.begin(), families.end(), missing);
    if (firstInstalled != families.end()) {
        families.erase(families.begin(), firstInstalled);
    }
    return families;
}

}  // namespace

QFont WindowFont() {
    static const QStringList families =
        InstalledFirst({"MS Sans Serif", "DejaVu Sans", "Noto Sans CJK SC"});
    return FontOf(families, 11);
}

QFont TitleFont() {
    static const QStringList families = InstalledFirst({"楷体_GB2312", "AR PL UKai CN"});
    return FontOf(families, 19);
}

QFont EditorFont() {
    return FontOf({"宋体", "AR PL UMing CN", "Noto Serif CJK SC"}, 13);
}

QFont FittedFont(QFont font, const QString& text, int width) {
    constexpr int kNarrowest = 55;
    constexpr int kStep = 5;
    const auto fits = [&](int stretch) {
        font.setStretch(stretch);
        return QFontMetrics(font).horizontalAdvance(text) <= width;
    };
    // The widest stretch in steps of 5 that fits. Each stretch loads a font of its own, so the
    // search starts where the width at 100 says it ends, not at 100. The width at 100 is the
    // unstretched font's, loaded already for the window's other controls.
    font.setStretch(QFont::AnyStretch);
    const int full = QFontMetrics(font).horizontalAdvance(text);
    if (full <= width) {
        font.setStretch(100);
        return font;
    }
    int stretch = std::clamp(100 * width / full / kStep * kStep, kNarrowest, 100 - kStep);
    if (fits(stretch)) {
        while (stretch + kStep < 100 && fits(stretch + kStep)) {
            stretch += kStep;
        }
    } else {
        do {
            stretch -= kStep;
        } while (stretch > kNarrowest && !fits(stretch));
        stretch = std::max(stretch, kNarrowest);
    }
    font.setStretch(stretch);
    return font;
}

// The # selectors match the object names Content and FlatGroupBox1, so renaming either widget
// silently drops its rules.
QString FlatStyleSheet() {
    return QStringLiteral(R"(
QGroupBox#FlatGroupBox1 { border: 1px solid black; margin-top: 6px; }
QGroupBox#FlatGroupBox1::title {
    subcontrol-origin: margin; subcontrol-position: top left; left: 8px; padding: 0 2px;
}
#Content QRadioButton::indicator {
    width: 9px; height: 9px; border: 1px solid black; border-radius: 5px; background: white;
}
#Content QRadioButton::indicator:checked {
    background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                stop: 0 black, stop: 0.55 black, stop: 0.6 white, stop: 1 white);
}
#Content QPushButton { border: 1px solid black; background: palette(button); }
#Content QPushButton:hover { background: palette(light); }
#Content QPushButton:focus { border: 1px solid black; background: palette(midlight); }
#Content QPushButton:pressed { background: palette(mid); }
#Content QPlainTextEdit { border: 1px solid black; }
)");
}

}  // namespace tarnwick
