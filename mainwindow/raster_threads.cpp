#include "mainwindow/raster_threads.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace tarnwick {
namespace {

void FillWithGradient(int rows) {
    QImage image(16, rows, QImage::Format_ARGB32_Premultiplied);
    QLinearGradient gradient(0, 0, image.width(), 0);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, Qt::gray);
    QPainter(&image).fillRect(image.rect(), gradient);
}

}  // namespace

std::jthread StartRasterThreads() {
    // A fill too short to be shared makes the pool itself here, on the main thread, where Qt's
    // objects belong; the taller fill then starts four of its threads, more than the scroll bars'
    // fills ask for.
    FillWithGradient(1);
    return std::jthread([] { FillWithGradient(256); });
}

}  // namespace tarnwick
