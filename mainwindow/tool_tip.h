#pragma once

#include <QString>

namespace tarnwick {

// The text broken into lines of at most `width` pixels in the tool-tip font, so that a long tip
// never grows wider than the window; Qt shows a plain-text tip on one line however long. Lines
// break at blanks and between Chinese characters, never inside a run of markup or Latin letters.
QString WrappedToolTip(const QString& text, int width);

}  // namespace tarnwick
