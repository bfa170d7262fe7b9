// The program icon: one icon for every window, whose pictures are drawn only when a window system
// asks for them, at every size it asks for.
#include "support/TestRegistry.h"

#include "platform/gui/ProgramIcon.h"

#include <QImage>
#include <QPixmap>
#include <QTest>

class ProgramIconTest : public QObject {
    Q_OBJECT
private slots:
    void everyWindowGetsTheSameIcon() {
        const QIcon icon = gui::programIcon();
        QVERIFY(!icon.isNull());
        QCOMPARE(gui::programIcon().cacheKey(), icon.cacheKey());
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(128, 128)});
    }

    void aPictureAtEverySizeAsked_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("16") << 16;
        QTest::newRow("48") << 48;
        QTest::newRow("128") << 128;
        QTest::newRow("256, no larger than drawn") << 256;
    }
    void aPictureAtEverySizeAsked() {
        QFETCH(int, size);
        const QImage picture = gui::programIcon().pixmap(size).toImage();
        const int shown = std::min(size, 128);
        QCOMPARE(picture.size(), QSize(shown, shown));
        // Transparent corners around the teal tile, the tile opaque in the middle.
        QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(picture.pixel(shown / 2, shown / 2)), 255);
    }
};
QUILL_TEST(ProgramIconTest)

#include "ProgramIconTest.moc"
