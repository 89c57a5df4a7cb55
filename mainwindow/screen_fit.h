#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace tarnwick {

// The window's outer rectangle moved just enough to lie inside `available`; where it is larger,
// it is also cut to `available` (its content then scrolls). A frame that fits stays where it is.
QRect FittedFrame(const QRect& frame, const QRect& available);

// Moves, and if need be shrinks, a top-level window that is about to be shown so that its frame
// lies inside the available geometry of the screen it stands on: first with the title bar and
// borders estimated, then again, as large as fits up to its present size, once the window
// manager has framed it.
void KeepOnScreen(QWidget& window);

}  // namespace tarnwick
