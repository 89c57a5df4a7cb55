#pragma once

#include <QFont>
#include <QString>

namespace tarnwick {

// The families the window was laid out with come first; the Linux fonts that stand in for them
// follow, so the Chinese texts never fall back to empty boxes.
QFont WindowFont();  // 11-pixel sans
QFont TitleFont();   // 19-pixel Kai face of the title
QFont EditorFont();  // 13-pixel Song face of both editors

// The font narrowed, if need be, until the text fits the width.
QFont FittedFont(QFont font, const QString& text, int width);

// Black one-pixel lines for the group box frame, the option marks and the buttons at rest.
QString FlatStyleSheet();

}  // namespace tarnwick
