#include <QImage>
#include <QScrollBar>
#include <QtTest>

#include "mainwindow/banded_scroll_bar.h"
#include "mainwindow/flat_style.h"

namespace tarnwick {
namespace {

struct Bar {
    Qt::Orientation orientation;
    QSize size;
    int maximum;  // 0: no handle
    int value;
};

// The bar drawn into an image of `ratio` device pixels a pixel, beside others of its kind, under
// the window's style sheet or none.
QImage Drawn(const Bar& shape, bool banded, qreal ratio, bool styleSheet) {
    QWidget parent;
    if (styleSheet) {
        parent.setStyleSheet(FlatStyleSheet());
    }
    auto* bar = new QScrollBar(shape.orientation, &parent);
    if (banded) {
        PaintInBands(*bar);
    }
    bar->setRange(0, shape.maximum);
    bar->setPageStep(20);
    bar->setValue(shape.value);
    bar->resize(shape.size);
    QImage image(shape.size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    bar->render(&image);
    return image;
}

}  // namespace

class BandedScrollBarTest : public QObject {
    Q_OBJECT

  private slots:
    // Painted in bands, a bar has the very pixels it has painted whole: none drawn twice where
    // bands meet, none left out, the handle where it was.
    void aBandedBarLooksTheSame_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("styleSheet");
        const int vertical = Qt::Vertical;
        const int horizontal = Qt::Horizontal;
        for (const qreal ratio : {1.0, 2.0, 1.5}) {
            for (const bool sheet : {false, true}) {
                const auto row = [&](const char* name, int orientation, QSize size, int maximum,
                                     int value) {
                    QTest::addRow("%s, ratio %.1f%s", name, ratio, sheet ? ", style sheet" : "")
                        << orientation << size << maximum << value << ratio << sheet;
                };
                row("an editor's empty bar", vertical, {16, 185}, 0, 0);
                row("a tall bar, the handle half-way", vertical, {16, 517}, 100, 50);
                row("the handle at the top", vertical, {16, 300}, 100, 0);
                row("the handle at the bottom", vertical, {16, 300}, 100, 100);
                row("a bar one band high", vertical, {16, 20}, 100, 30);
                row("a bar a row over a band", vertical, {16, 41}, 100, 30);
                row("a wide bar", horizontal, {649, 16}, 100, 50);
            }
        }
    }
    void aBandedBarLooksTheSame() {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(qreal, ratio);
        QFETCH(bool, styleSheet);
        const Bar bar{static_cast<Qt::Orientation>(orientation), size, maximum, value};
        const QImage whole = Drawn(bar, false, ratio, styleSheet);
        const QImage banded = Drawn(bar, true, ratio, styleSheet);
        QCOMPARE(banded, whole);
        // Something was drawn over the magenta the images start with.
        QVERIFY(whole.pixelColor(whole.width() / 2, whole.height() / 2) != QColor(Qt::magenta));
    }
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::BandedScrollBarTest)
#include "banded_scroll_bar_test.moc"
