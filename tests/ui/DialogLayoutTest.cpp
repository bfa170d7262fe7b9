// The message dialog's layout arithmetic in twips, case by case, and the dialog's larger-of-two.
#include "support/TestRegistry.h"

#include "platform/RuntimeError.h"
#include "ui/DialogLayout.h"
#include "ui/frmDlgErrMessage.h"

#include <QTest>

using ui::DialogLayout;
using ui::DialogLayoutInput;

// Checks the dialog's layout arithmetic without opening a window, so each figure can be worked out
// by hand. A data row pairs the numbers built by input() with the layout built by expected(); Qt
// Test hands the row to the slot of the same name, which runs ui::DLG_ComputeLayout and compares
// field by field. A second slot feeds sums that leave sixteen bits and wants error 6, and the last
// one checks how frmDlgErrMessage::GetMaxValue picks between two variants. The slots share no
// state, so their order does not matter.
Q_DECLARE_METATYPE(DialogLayoutInput)
Q_DECLARE_METATYPE(DialogLayout)

namespace {
// Fixes both axes at 15 twips per pixel, so the results do not depend on the screen the test runs
// on. The defaults mean no icon, margin kept, buttons below the text and an "M" height of 195.
DialogLayoutInput input(double w, double h, int16_t count, int16_t icon = 0, int16_t noMargin = 0,
                        int16_t side = 0, double mHeight = 195) {
    DialogLayoutInput in;
    in.textWidth = w;
    in.textHeight = h;
    in.mHeight = mHeight;
    in.buttonCount = count;
    in.icon = icon;
    in.noMargin = noMargin;
    in.sideButtons = side;
    in.twipsPerPixelX = 15;
    in.twipsPerPixelY = 15;
    return in;
}

// text box (left, top, width, height), button lefts, button tops, inner width and height
DialogLayout expected(int16_t tl, int16_t tt, int16_t tw, int16_t th, std::array<int16_t, 3> bl,
                      std::array<int16_t, 3> bt, int16_t iw, int16_t ih) {
    // Window size and icon position are not set here, because layout() derives them from the input
    // and the wanted inner size.
    DialogLayout l;
    l.textLeft = tl;
    l.textTop = tt;
    l.textWidth = tw;
    l.textHeight = th;
    l.buttonLeft = bl;
    l.buttonTop = bt;
    l.innerWidth = iw;
    l.innerHeight = ih;
    return l;
}
} // namespace

class DialogLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void layout_data() {
        QTest::addColumn<DialogLayoutInput>("in");
        QTest::addColumn<DialogLayout>("want");
        // A one-line text narrower than 1,080: minimum box, the row centred on c - 60, the left
        // button 60 beyond the inner area's left edge.
        QTest::newRow("three buttons, no icon, margin")
            << input(900, 195, 3)
            << expected(120, 180, 3600, 480, {-60, 1320, 2700}, {780, 780, 780}, 3960, 1200);
        // Two buttons of 1,200 and a gap of 180 make 2,580. Less 360 for the margins, that widens
        // the text box to 2,220, and the row starts at 0, without the shift of 60 that three
        // buttons get.
        QTest::newRow("two buttons")
            << input(900, 195, 2)
            << expected(120, 180, 2220, 480, {0, 1380, 0}, {780, 780, 0}, 2580, 1200);
        QTest::newRow("one button, empty text")
            << input(30, 195, 1)
            << expected(120, 180, 1200, 480, {180, 0, 0}, {780, 0, 0}, 1560, 1200);
        QTest::newRow("no button")
            << input(900, 195, 0)
            << expected(120, 180, 1200, 480, {0, 0, 0}, {780, 780, 780}, 1560, 780);
        // 1,200 + 120 is a multiple of 60 and still gains 60.
        QTest::newRow("padded width on a multiple of 60")
            << input(1200, 195, 0)
            << expected(120, 180, 1380, 480, {0, 0, 0}, {780, 780, 780}, 1740, 780);
        // 7,140 padded: one full 6,600, so one "M" height more.
        QTest::newRow("line wider than 6,600")
            << input(7000, 195, 3)
            << expected(120, 180, 6600, 675, {1440, 2820, 4200}, {975, 975, 975}, 6960, 1395);
        // 14,000 + 120 goes up to 14,160, which holds 6,600 twice, so the height is 480 + 2 * 195
        // = 870 and the button's top 180 + 870 + 120 = 1,170.
        QTest::newRow("line wider than twice 6,600")
            << input(14000, 195, 1)
            << expected(120, 180, 6600, 870, {2880, 0, 0}, {1170, 0, 0}, 6960, 1590);
        QTest::newRow("tall text cut to 4,200")
            << input(900, 5000, 1)
            << expected(120, 180, 1200, 4200, {180, 0, 0}, {4500, 0, 0}, 1560, 4920);
        // The text starts 32 pixels plus 180 twips right of the icon's left edge.
        QTest::newRow("icon") << input(900, 195, 3, 3)
                              << expected(780, 180, 2940, 480, {-60, 1320, 2700}, {780, 780, 780},
                                          3960, 1200);
        QTest::newRow("no margin")
            << input(900, 195, 1, 0, -1)
            << expected(0, 60, 1200, 480, {60, 0, 0}, {660, 0, 0}, 1320, 960);
        // Beside the text, the first button starts at the text's top and the last ends at its
        // bottom: 180 + 1,680 - 360 = 1,500. The middle one lies halfway, at 840.
        QTest::newRow("side buttons, three")
            << input(900, 1500, 3, 0, 0, 1)
            << expected(120, 180, 1200, 1680, {1500, 1500, 1500}, {180, 840, 1500}, 2820, 1980);
        QTest::newRow("side buttons, two")
            << input(900, 1500, 2, 0, 0, 1)
            << expected(120, 180, 1200, 1680, {1500, 1500, 0}, {180, 1500, 0}, 2820, 1980);
        // textH 677: the middle lands on 338.5, which goes to the even 338.
        QTest::newRow("side button, one, half to even")
            << input(7000, 195, 1, 0, 0, 1, 197)
            << expected(120, 180, 6600, 677, {6900, 0, 0}, {338, 0, 0}, 8220, 977);
        QTest::newRow("side, no button")
            << input(900, 195, 0, 0, 0, 1)
            << expected(120, 180, 1200, 480, {0, 0, 0}, {0, 0, 0}, 1440, 780);
    }
    void layout() {
        QFETCH(DialogLayoutInput, in);
        QFETCH(DialogLayout, want);
        const DialogLayout got = ui::DLG_ComputeLayout(in);
        QCOMPARE(got.textLeft, want.textLeft);
        QCOMPARE(got.textTop, want.textTop);
        QCOMPARE(got.textWidth, want.textWidth);
        QCOMPARE(got.textHeight, want.textHeight);
        // Entries past the button count are not compared, so the zeros and 780s in the rows'
        // unused places carry no requirement.
        for (int i = 0; i < in.buttonCount; ++i) {
            QCOMPARE(got.buttonLeft[i], want.buttonLeft[i]);
            QCOMPARE(got.buttonTop[i], want.buttonTop[i]);
        }
        QCOMPARE(got.innerWidth, want.innerWidth);
        QCOMPARE(got.innerHeight, want.innerHeight);
        // Two borders of 4 pixels, and the caption's 18 pixels in height.
        QCOMPARE(got.windowWidth, int16_t(want.innerWidth + 8 * 15));
        QCOMPARE(got.windowHeight, int16_t(want.innerHeight + 26 * 15));
        // Dropping the margin moves the icon to the left edge but not up: its top is 240 in every
        // row.
        QCOMPARE(got.iconLeft, int16_t(in.noMargin == -1 ? 0 : 120));
        QCOMPARE(got.iconTop, int16_t(240));
        QCOMPARE(got.iconWidth, int16_t(480));
    }

    void aSumOutsideSixteenBitsIsOverflow_data() {
        QTest::addColumn<DialogLayoutInput>("in");
        QTest::newRow("measured width") << input(40000, 195, 3);
        QTest::newRow("measured height") << input(900, 33000, 3);
        // The text is small and fits easily, so only the pixel size can push a sum out of range:
        // 32 * 1,100 = 35,200.
        DialogLayoutInput wide = input(900, 195, 1, 1);
        wide.twipsPerPixelX = 1100; // the icon's 32 pixels alone exceed 32,767 twips
        QTest::newRow("icon offset") << wide;
    }
    // The computation must throw rather than wrap a value; QFAIL is reached only when the call
    // returned normally.
    void aSumOutsideSixteenBitsIsOverflow() {
        QFETCH(DialogLayoutInput, in);
        try {
            ui::DLG_ComputeLayout(in);
            QFAIL("no overflow");
        } catch (const platform::RuntimeError& e) {
            QCOMPARE(e.number(), int32_t{6});
        }
    }

    void getMaxValue_data() {
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");
        QTest::addColumn<QVariant>("want");
        // A null counts as absent, not as a smaller number: the other value comes back
        // unconverted, even the text "abc". Two non-numeric texts, by contrast, give null.
        QTest::newRow("both null") << QVariant() << QVariant() << QVariant();
        QTest::newRow("one null keeps the other as it is")
            << QVariant() << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("abc"));
        QTest::newRow("second greater") << QVariant(3) << QVariant(5) << QVariant(5);
        QTest::newRow("first greater") << QVariant(2.5) << QVariant(2) << QVariant(2.5);
        QTest::newRow("equal gives the first") << QVariant(4) << QVariant(4.0) << QVariant(4);
        QTest::newRow("one numeric") << QVariant(QStringLiteral("x")) << QVariant(7) << QVariant(7);
        QTest::newRow("neither numeric")
            << QVariant(QStringLiteral("x")) << QVariant(QStringLiteral("y")) << QVariant();
    }
    void getMaxValue() {
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);
        QFETCH(QVariant, want);
        const QVariant got = frmDlgErrMessage::GetMaxValue(first, second);
        QCOMPARE(got.isValid(), want.isValid());
        if (want.isValid()) {
            // QVariant compares an int 4 and a double 4.0 as equal, so the type is checked as
            // well; without it the row "equal gives the first" would pass with either argument.
            QCOMPARE(got.typeId(), want.typeId());
            QCOMPARE(got, want);
        }
    }
};
QUILL_TEST(DialogLayoutTest)

#include "DialogLayoutTest.moc"
