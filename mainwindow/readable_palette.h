#pragma once

#include <QPalette>

class QWidget;

namespace tarnwick {

// True where the palette puts light text on a dark background.
bool IsDark(const QPalette& palette);

// Under a dark desktop palette, gives the program Qt's own light palette, decided before
// the window makes its controls; a light desktop palette is left alone. The window's black lines
// and white output editor need a light background, and a dark palette's light text on them is
// unreadable. The icon theme is set aside too, as its icons are drawn for a dark background.
void KeepReadable(QWidget& window);

// The contrast ratio of two colours as WCAG defines it, from 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

}  // namespace tarnwick
