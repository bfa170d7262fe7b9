// The runtime's error descriptions and its checked 16-bit arithmetic.
#include "support/TestRegistry.h"

#include "platform/RuntimeError.h"

#include <QTest>
#include <cmath>
#include <functional>
#include <limits>

using namespace platform;

namespace {
// The error number that fn raised, or -1 when it raised none.
int32_t raised(const std::function<void()>& fn) {
    // Only RuntimeError is caught; an exception of another type passes through to the calling
    // test.
    try {
        fn();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return -1;
}
} // namespace

// Each slot ending in _data fills the rows that QTest feeds to the slot of the same name, one run
// per row. Most checks go through raised, so an expected error and "no error" (-1) fit in one
// comparison.
class RuntimeErrorTest : public QObject {
    Q_OBJECT
private slots:
    void descriptions_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("5") << 5 << "Invalid procedure call or argument";
        QTest::newRow("6") << 6 << "Overflow";
        QTest::newRow("7") << 7 << "Out of memory";
        QTest::newRow("9") << 9 << "Subscript out of range";
        QTest::newRow("13") << 13 << "Type mismatch";
        QTest::newRow("52") << 52 << "Bad file name or number";
        QTest::newRow("53") << 53 << "File not found";
        QTest::newRow("62") << 62 << "Input past end of file";
        QTest::newRow("75") << 75 << "Path/File access error";
        QTest::newRow("76") << 76 << "Path not found";
        QTest::newRow("340") << 340 << "Control array element does not exist";
        QTest::newRow("481") << 481 << "Invalid picture";
        // Numbers inside 0 to 65535 without a text of their own get this general one; both ends of
        // the range are covered.
        QTest::newRow("0") << 0 << "Application-defined or object-defined error";
        QTest::newRow("1000") << 1000 << "Application-defined or object-defined error";
        QTest::newRow("65534") << 65534 << "Application-defined or object-defined error";
        QTest::newRow("65535") << 65535 << "Application-defined or object-defined error";
    }
    void descriptions() {
        QFETCH(int, number);
        QFETCH(QString, text);
        QCOMPARE(errorDescription(number), text);
        // An error carries its number's text unless the raiser gave its own.
        try {
            raise(number);
        } catch (const RuntimeError& e) {
            QCOMPARE(e.number(), number);
            QCOMPARE(e.description(), text);
        }
    }

    void aNumberOutsideTheTableRangeIsAnInvalidCall() {
        // The lookup itself raises 5 here: -1 and 65536 are the nearest values on either side of
        // the range.
        QCOMPARE(raised([] { errorDescription(-1); }), int32_t{5});
        QCOMPARE(raised([] { errorDescription(65536); }), int32_t{5});
        // Raising one still works, without a text.
        QCOMPARE(raised([] { raise(-2147220504); }), int32_t{-2147220504});
    }

    void checked16_data() {
        // 64 bits wide, so that 32768 and -32769 reach the checked functions unnarrowed.
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("overflows");
        QTest::newRow("max") << qint64(32767) << false;
        QTest::newRow("max + 1") << qint64(32768) << true;
        QTest::newRow("min") << qint64(-32768) << false;
        QTest::newRow("min - 1") << qint64(-32769) << true;
    }
    void checked16() {
        QFETCH(qint64, value);
        QFETCH(bool, overflows);
        QCOMPARE(raised([value] { toInt16(value); }), overflows ? 6 : -1);
        // The result must fit, not the operands: row "min" adds -32769 and 1, which gives -32768
        // and raises nothing.
        QCOMPARE(raised([value] { add16(value - 1, 1); }), overflows ? 6 : -1);
        QCOMPARE(raised([value] { sub16(value + 1, 1); }), overflows ? 6 : -1);
        if (!overflows)
            QCOMPARE(qint64(toInt16(value)), value);
        // 200 * 200 is 40000, above 32767.
        QCOMPARE(raised([] { mul16(200, 200); }), 6);
        // Widened before the addition, since adding 1 to the largest int32_t in 32 bits would be
        // undefined behaviour.
        QCOMPARE(raised([] { toInt32(int64_t{std::numeric_limits<int32_t>::max()} + 1); }), 6);
    }

    void roundingGoesHalfToEven_data() {
        QTest::addColumn<double>("value");
        // The marker lies outside the 16-bit range, so no real result can equal it.
        QTest::addColumn<int>("rounded"); // -1000000: overflow
        QTest::newRow("2.5") << 2.5 << 2;
        QTest::newRow("3.5") << 3.5 << 4;
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("338.5") << 338.5 << 338;
        QTest::newRow("2.6") << 2.6 << 3;
        // Rounding comes before the range check. 32767.5 ties to the even 32768 and overflows,
        // while -32768.5 ties to the even -32768 and fits, though it starts below the range.
        QTest::newRow("32767.4") << 32767.4 << 32767;
        QTest::newRow("32767.5 rounds to 32768") << 32767.5 << -1000000;
        QTest::newRow("-32768.5 rounds to -32768") << -32768.5 << -32768;
        // NaN compares false with both limits, so a plain "below min or above max" test would let
        // it through.
        QTest::newRow("NaN") << std::nan("") << -1000000;
    }
    void roundingGoesHalfToEven() {
        QFETCH(double, value);
        QFETCH(int, rounded);
        if (rounded == -1000000)
            QCOMPARE(raised([value] { roundToInt16(value); }), 6);
        else
            QCOMPARE(int(roundToInt16(value)), rounded);
    }
};
QUILL_TEST(RuntimeErrorTest)

#include "RuntimeErrorTest.moc"
