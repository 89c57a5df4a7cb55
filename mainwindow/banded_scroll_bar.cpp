#include "mainwindow/banded_scroll_bar.h"

#include <QApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOption>
#include <cmath>

namespace tarnwick {
namespace {

// Device rows of a band: below the 96 from which Qt shares a fill, with room for a second span
// on a row, as the antialiased edge of a rounded handle makes.
constexpr int kBandRows = 40;

class BandedScrollBarStyle : public QProxyStyle {
  public:
    // A style of the application's kind of its own, since a proxy owns the style it wraps.
    BandedScrollBarStyle() : QProxyStyle(QApplication::style()->name()) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const qreal ratio = painter->device()->devicePixelRatio();
        const QTransform& placed = painter->deviceTransform();
        // Rows of whole device pixels only: at a fractional ratio, or turned, scaled or shifted
        // by part of a pixel, the bar is painted as it comes.
        const bool inRows = control == CC_ScrollBar && ratio == std::floor(ratio) &&
                            placed.type() <= QTransform::TxScale && placed.m11() == ratio &&
                            placed.m22() == ratio && placed.dx() == std::floor(placed.dx()) &&
                            placed.dy() == std::floor(placed.dy());
        const int rows = static_cast<int>(kBandRows / ratio);
        if (!inRows || option->rect.height() <= rows) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // Each band is painted whole into an image of its own, whose edges bound what the style
        // paints: a clip on the painter would not, since the style sets clips of its own.
        const QRect area = option->rect;
        for (int top = area.top(); top <= area.bottom(); top += rows) {
            const QRect band(area.left(), top, area.width(),
                             std::min(rows, area.bottom() + 1 - top));
            QImage image(band.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter bandPainter(&image);
            bandPainter.setRenderHints(painter->renderHints());
            bandPainter.setFont(painter->font());
            bandPainter.setPen(painter->pen());
            bandPainter.setBrush(painter->brush());
            bandPainter.translate(-band.topLeft());
            QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
            bandPainter.end();
            painter->drawImage(band.topLeft(), image);
        }
    }
};

}  // namespace

void PaintInBands(QScrollBar& bar) {
    auto* style = new BandedScrollBarStyle;
    style->setParent(&bar);
    bar.setStyle(style);
}

}  // namespace tarnwick
