#include "mainwindow/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>

namespace tarnwick {
namespace {

// More than the title bar and borders of the common window managers, so that the estimate
// never leaves the title bar off screen; used until the real margins are known.
constexpr QMargins kLargestFrame(8, 40, 8, 8);
// How long to wait for the window manager to frame the window once it is shown: up to 200 times
// 50 ms, since a busy machine may take seconds; a window manager that draws no frame never tells.
// Before it is shown, which on a busy machine may itself take seconds, up to a minute.
constexpr std::chrono::milliseconds kFramePoll(50);
constexpr int kFramePolls = 200;
constexpr int kShowPolls = 1200;
// The window manager may still be placing the window when its margins are known, so the frame is
// checked until it has stayed on screen for this many polls in a row.
constexpr int kSettledPolls = 40;

// The frame that lies on the screen `origin` stands on, holding `wanted` content or as much of it
// as fits there.
QRect FrameOnScreen(const QWidget& window, QPoint origin, QSize wanted, const QMargins& margins) {
    const QScreen* screen = QGuiApplication::screenAt(origin);
    if (screen == nullptr) {
        screen = window.screen();
    }
    return FittedFrame(QRect(origin, wanted.grownBy(margins)), screen->availableGeometry());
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
    const QSize wanted = window.size();
    const QPoint origin = window.frameGeometry().topLeft();
    const QRect estimated = FrameOnScreen(window, origin, wanted, kLargestFrame);
    // A window that fits is left for the window manager to place.
    if (estimated.size() != wanted.grownBy(kLargestFrame)) {
        window.resize(estimated.size().shrunkBy(kLargestFrame));
    }
    if (estimated.topLeft() != origin) {
        window.move(estimated.topLeft());
    }
    // The window manager may place the window without its frame, and its title bar then lies
    // above the screen; once the frame is known, the window is placed and sized again with it.
    // The frame is read from the QWindow: the widget's own copy of its frame's margins may still
    // be the empty ones it had before the window manager framed it, and moving the widget would
    // then place the content, not the frame.
    auto* timer = new QTimer(&window);
    timer->setInterval(kFramePoll);
    QObject::connect(
        timer, &QTimer::timeout, &window,
        [&window, timer, wanted, polls = 0, shownPolls = 0, settledPolls = 0]() mutable {
            QWindow* handle = window.windowHandle();
            const bool shown = handle != nullptr && handle->isExposed();
            const QMargins margins = shown ? handle->frameMargins() : QMargins();
            if (!margins.isNull()) {
                const QRect frame = handle->frameGeometry();
                const QRect fitted = FrameOnScreen(window, frame.topLeft(), wanted, margins);
                settledPolls = fitted == frame ? settledPolls + 1 : 0;
                if (fitted.size() != frame.size()) {
                    window.resize(fitted.size().shrunkBy(margins));
                }
                if (fitted.topLeft() != frame.topLeft()) {
                    handle->setFramePosition(fitted.topLeft());
                }
            }
            const bool done = settledPolls >= kSettledPolls ||
                              (shown ? ++shownPolls >= kFramePolls : ++polls >= kShowPolls);
            if (done) {
                timer->deleteLater();
                timer->stop();
            }
        });
    timer->start();
}

}  // namespace tarnwick
