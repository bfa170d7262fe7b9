// A window's first placement: made once at the first showing, and made again on the first
// activation only where the real frame differs from the one it reckoned with.
#include "support/TestRegistry.h"

#include "ui/FirstPlacement.h"

#include <QEvent>
#include <QTest>
#include <QWidget>

class FirstPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void centredPosition_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QPoint>("placed");
        QTest::newRow("screen") << QRect(0, 0, 1280, 800) << QSize(600, 400) << QPoint(340, 200);
        QTest::newRow("offset owner")
            << QRect(100, 50, 600, 400) << QSize(200, 100) << QPoint(300, 200);
        QTest::newRow("larger than the area")
            << QRect(0, 0, 300, 200) << QSize(500, 300) << QPoint(-100, -50);
    }
    void centredPosition() {
        QFETCH(QRect, area);
        QFETCH(QSize, outer);
        QFETCH(QPoint, placed);
        QCOMPARE(ui::centredPosition(area, outer), placed);
    }

    // On the screen, a window larger than the screen's usable area keeps its title bar on it: a
    // scale factor of 2 on a 1280 x 1024 screen, whose area begins below a panel.
    void screenPosition_data() {
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QPoint>("placed");
        QTest::newRow("smaller") << QSize(600, 400) << QPoint(340, 324);
        QTest::newRow("taller") << QSize(1200, 1100) << QPoint(40, 24);
        QTest::newRow("wider") << QSize(1400, 400) << QPoint(0, 324);
        QTest::newRow("larger both ways") << QSize(1800, 1200) << QPoint(0, 24);
    }
    void screenPosition() {
        QFETCH(QSize, outer);
        QFETCH(QPoint, placed);
        QCOMPARE(ui::screenPosition(QRect(0, 24, 1280, 1000), outer), placed);
    }

    void placedAgainOnlyWhenTheFrameDiffers_data() {
        QTest::addColumn<bool>("reckonedWithTheRealFrame");
        QTest::addColumn<int>("placements");
        QTest::newRow("the frame it reckoned with") << true << 1;
        QTest::newRow("another frame") << false << 2;
    }
    void placedAgainOnlyWhenTheFrameDiffers() {
        QFETCH(bool, reckonedWithTheRealFrame);
        QFETCH(int, placements);
        QWidget window;
        window.resize(300, 200);
        int placed = 0;
        ui::FirstPlacement placement([&] {
            ++placed;
            const QSize real = window.frameGeometry().size();
            return reckonedWithTheRealFrame || placed > 1 ? real : real - QSize(0, 20);
        });
        placement.shown();
        placement.shown();
        QCOMPARE(placed, 1);
        const QEvent other(QEvent::Show);
        placement.event(window, other);
        QCOMPARE(placed, 1);
        const QEvent activate(QEvent::WindowActivate);
        placement.event(window, activate);
        placement.event(window, activate);
        QCOMPARE(placed, placements);
    }
};

QUILL_TEST(FirstPlacementTest)
#include "FirstPlacementTest.moc"
