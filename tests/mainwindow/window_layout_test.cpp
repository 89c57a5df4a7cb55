#include <QtTest>

#include "mainwindow/main_window.h"

class WindowLayoutTest : public QObject {
    Q_OBJECT
  private slots:
    void opens() {
        tarnwick::TForm1 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
