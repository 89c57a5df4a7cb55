#include "mainwindow/flat_style.h"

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

}  // namespace

QFont WindowFont() {
    return FontOf({"MS Sans Serif", "DejaVu Sans", "Noto Sans CJK SC"}, 11);
}

QFont TitleFont() {
    return FontOf({"楷体_GB2312", "AR PL UKai CN"}, 19);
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
