#pragma once

#include <functional>

class QWidget;

namespace tarnwick {

// Runs `then` from the event loop once `window` has first painted, so that work the first
// picture does not need does not delay it.
void AfterFirstPaint(QWidget& window, std::function<void()> then);

}  // namespace tarnwick
