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

// Sizes the window's content to `wanted`, or as much of it as fits, and moves it so that its
// frame lies on the screen it stands on.
void FitFrame(QWidget& window, QSize wanted, const QMargins& margins) {
    const QPoint origin = window.frameGeometry().topLeft();
    QScreen* screen = QGuiApplication::screenAt(origin);
    if (screen == nullptr) {
        screen = window.screen();
    }
    const QRect frame(origin, wanted.grownBy(margins));
    const QRect fitted = FittedFrame(frame, screen->availableGeometry());
    if (const QSize client = fitted.size().shrunkBy(margins); client != window.size()) {
        window.resize(client);
    }
    if (fitted.topLeft() != origin) {
        window.move(fitted.topLeft());
    }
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
    FitFrame(window, wanted, kLargestFrame);
    // The window manager may place the window without its frame, and its title bar then lies
    // above the screen; once the frame is known, the window is placed and sized again with it.
    auto* timer = new QTimer(&window);
    timer->setInterval(kFramePoll);
    QObject::connect(
        timer, &QTimer::timeout, &window,
        [&window, timer, wanted, shownPolls = 0, polls = 0]() mutable {
            const QWindow* handle = window.windowHandle();
            const bool shown = handle != nullptr && handle->isExposed();
            const bool known = shown && !handle->frameMargins().isNull();
            if (known || (shown ? ++shownPolls >= kFramePolls : ++polls >= kShowPolls)) {
                timer->deleteLater();
                timer->stop();
                if (known) {
                    FitFrame(window, wanted, handle->frameMargins());
                }
            }
        });
    timer->start();
}

}  // namespace tarnwick
