#include "mainwindow/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace tarnwick {
namespace {

// More than the title bar and borders of the common window managers, so that the estimate
// never leaves the title bar off screen; used until the real margins are known.
constexpr QMargins kLargestFrame(8, 40, 8, 8);

QMargins FrameMargins(const QWidget& window) {
    QMargins margins = kLargestFrame;
    if (const QWindow* handle = window.windowHandle(); handle != nullptr && handle->isVisible()) {
        margins = handle->frameMargins();
    }
    return margins;
}

}  // namespace

QRect FittedFrame(const QRect& frame, const QRect& available) {
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    fitted.moveLeft(
        std::clamp(fitted.left(), available.left(), available.right() - fitted.width() + 1));
    fitted.moveTop(
        std::clamp(fitted.top(), available.top(), available.bottom() - fitted.height() + 1));
    return fitted;
}

void KeepOnScreen(QWidget& window) {
    QScreen* screen = QGuiApplication::screenAt(window.pos());
    if (screen == nullptr) {
        screen = window.screen();
    }
    const QMargins margins = FrameMargins(window);
    const QRect frame(window.pos(), window.size().grownBy(margins));
    const QRect fitted = FittedFrame(frame, screen->availableGeometry());
    if (fitted.size() != frame.size()) {
        window.resize(fitted.size().shrunkBy(margins));
    }
    if (fitted.topLeft() != frame.topLeft()) {
        window.move(fitted.topLeft());
    }
}

}  // namespace tarnwick
