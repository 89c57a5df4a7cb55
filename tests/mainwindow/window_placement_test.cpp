/*
 * Checks that a window's frame ends up within the available area of its screen. The table test
 * feeds plain rectangles to FittedFrame() and needs no window, while the other tests show a real
 * TForm1 and read back where it landed. Scaled() decides which expectations on place and size
 * still apply when a scale factor makes the screens smaller in logical pixels.
 */
#include <QScreen>
#include <QtTest>

#include "mainwindow/main_window.h"
#include "mainwindow/screen_fit.h"

namespace tarnwick {
namespace {

// Returns null if no screen has that name; the caller checks for this, so a wrong screen setup
// fails the test cleanly.
QScreen* ScreenNamed(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name) {
            return screen;
        }
    }
    return nullptr;
}

// Looks only at whether the variable is set, so even a factor of 1 counts as scaled.
bool Scaled() {
    return qEnvironmentVariableIsSet("QT_SCALE_FACTOR");
}

}  // namespace

// Runs on two screens side by side (screens.json): a 1280x900 desktop and a 1024x600 netbook,
// once as they are and once with QT_SCALE_FACTOR=1.5.
class WindowPlacementTest : public QObject {
    Q_OBJECT

  private slots:
    void fittedFrame_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("fitted");
        const QRect netbook(0, 0, 1024, 600);
        QTest::newRow("fits: kept")
            << QRect(234, 134, 674, 544) << QRect(0, 0, 1280, 900) << QRect(234, 134, 674, 544);
        // The frame would end at 134 + 544 = 678, below 600, so y becomes 600 - 544 = 56. It ends
        // at 908 across, within 1024, so x stays.
        QTest::newRow("too low: raised just enough")
            << QRect(234, 134, 674, 544) << netbook << QRect(234, 56, 674, 544);
        // Both axes are pulled back independently: x to 1024 - 674 = 350 and y to 56.
        QTest::newRow("off the right and the bottom")
            << QRect(600, 300, 674, 544) << netbook << QRect(350, 56, 674, 544);
        QTest::newRow("off the top left")
            << QRect(-50, -20, 674, 544) << netbook << QRect(0, 0, 674, 544);
        // The width still fits, so x only moves to 800 - 674 = 126; the height exceeds 400, so y
        // becomes 0 and the height is cut.
        QTest::newRow("taller than the screen: cut")
            << QRect(234, 134, 674, 544) << QRect(0, 0, 800, 400) << QRect(126, 0, 674, 400);
        // The available area starts at y = 30, so that is the upper limit rather than 0.
        QTest::newRow("a panel on top")
            << QRect(234, 10, 674, 544) << QRect(0, 30, 1024, 570) << QRect(234, 30, 674, 544);
        QTest::newRow("second screen")
            << QRect(1280 + 600, 134, 674, 544) << QRect(1280, 0, 1024, 600)
            << QRect(1280 + 350, 56, 674, 544);
    }
    void fittedFrame() {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, fitted);
        QCOMPARE(FittedFrame(frame, available), fitted);
    }

    void theStoredPlaceIsKeptWhereTheWindowFits() {
        if (Scaled()) {
            QSKIP("at 1.5 the desktop is 853x600 logical pixels: the window does not fit there");
        }
        TForm1 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.pos(), QPoint(234, 134));
        QCOMPARE(window.size(), QSize(666, 517));
    }

    void theWholeFrameIsOnScreen_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("desktop") << "desktop";
        QTest::newRow("netbook") << "netbook";
    }
    void theWholeFrameIsOnScreen() {
        QFETCH(QString, screen);
        QScreen* const target = ScreenNamed(screen);
        QVERIFY(target != nullptr);
        TForm1 window;
        // The offset counts from the target screen's own corner, which puts the window on that
        // screen before it is shown. On the unscaled netbook 134 + 517 passes 600, so the window
        // has to be moved.
        window.move(target->geometry().topLeft() + QPoint(234, 134));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect available = target->availableGeometry();
        // frameGeometry() includes the title bar and borders, which size() leaves out.
        QVERIFY2(available.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 outside %5x%6")
                                .arg(window.frameGeometry().x())
                                .arg(window.frameGeometry().y())
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
        // Moved, not shrunk, while the window fits the screen; at 1.5 the netbook is only
        // 683x400 logical pixels, and the window's content scrolls.
        if (!(Scaled() && screen == "netbook")) {
            QCOMPARE(window.size(), QSize(666, 517));
        }
    }
};

}  // namespace tarnwick

QTEST_MAIN(tarnwick::WindowPlacementTest)
#include "window_placement_test.moc"
