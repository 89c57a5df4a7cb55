#include "mainwindow/flat_style.h"

#include <QFontMetrics>
#include <QStringList>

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
    constexpr int kNarrowest = 50;
    for (int stretch = 100; stretch > kNarrowest; stretch -= 5) {
        font.setStretch(stretch);
        if (QFontMetrics(font).horizontalAdvance(text) <= width) {
            break;
        }
    }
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
