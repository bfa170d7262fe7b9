// CInt: text to a 16-bit integer, with the runtime's rounding and its errors 13 and 6.
#include "support/TestRegistry.h"

#include "platform/Conversion.h"
#include "platform/RuntimeError.h"

#include <QTest>

// Runs one table of texts through platform::CInt, a row at a time. Each row carries the text, the
// expected integer and the expected error number, where 0 means the call must return. The two
// outcomes are checked on separate paths: a returned value in the try block, a thrown RuntimeError
// in the handler.
class ConversionTest : public QObject {
    Q_OBJECT
private slots:
    void convert_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value"); // when error is 0
        QTest::addColumn<int>("error");
        QTest::newRow("plain") << "3" << 3 << 0;
        QTest::newRow("spaces around") << "  12  " << 12 << 0;
        QTest::newRow("tab") << "\t7" << 7 << 0;
        QTest::newRow("plus sign") << "+5" << 5 << 0;
        QTest::newRow("negative") << "-4" << -4 << 0;
        QTest::newRow("leading zeros") << "007" << 7 << 0;
        // An exact half goes to the even neighbour: 2.5 gives 2, while 3.5 gives 4.
        QTest::newRow("2.5 to even") << "2.5" << 2 << 0;
        QTest::newRow("3.5 to even") << "3.5" << 4 << 0;
        QTest::newRow("-2.5 to even") << "-2.5" << -2 << 0;
        QTest::newRow("2.6 up") << "2.6" << 3 << 0;
        QTest::newRow(".5") << ".5" << 0 << 0;
        QTest::newRow("5.") << "5." << 5 << 0;
        QTest::newRow("exponent") << "1e2" << 100 << 0;
        // The exponent applies before rounding: 15E-1 is 1.5, a tie that goes to 2.
        QTest::newRow("exponent with sign") << "15E-1" << 2 << 0;
        QTest::newRow("tiny") << "1e-400" << 0 << 0;
        QTest::newRow("hex") << "&H10" << 16 << 0;
        // Hex digits give the bits, not the magnitude: 65535 is read as a signed 16-bit value, -1.
        QTest::newRow("hex 16-bit pattern") << "&hFFFF" << -1 << 0;
        QTest::newRow("octal") << "&O17" << 15 << 0;
        QTest::newRow("largest") << "32767" << 32767 << 0;
        QTest::newRow("smallest") << "-32768" << -32768 << 0;
        // The range is checked on the rounded result: this tie lands on -32768 and fits, whereas
        // 32767.5 rounds to 32768 and overflows.
        QTest::newRow("-32768.5 to even") << "-32768.5" << -32768 << 0;
        QTest::newRow("32767.5 rounds over") << "32767.5" << 0 << 6;
        QTest::newRow("32768") << "32768" << 0 << 6;
        QTest::newRow("-32769") << "-32769" << 0 << 6;
        QTest::newRow("huge") << "99999999999999999999" << 0 << 6;
        QTest::newRow("1e400") << "1e400" << 0 << 6;
        QTest::newRow("hex over 16 bits") << "&H10000" << 0 << 6;
        // From here on the text is no number at all, so error 13 is expected instead of the
        // overflow error 6.
        QTest::newRow("empty") << "" << 0 << 13;
        QTest::newRow("spaces only") << "   " << 0 << 13;
        QTest::newRow("word") << "three" << 0 << 13;
        QTest::newRow("trailing text") << "3x" << 0 << 13;
        QTest::newRow("inner space") << "1 2" << 0 << 13;
        QTest::newRow("sign only") << "-" << 0 << 13;
        QTest::newRow("point only") << "." << 0 << 13;
        QTest::newRow("bare exponent") << "1e" << 0 << 13;
        QTest::newRow("two signs") << "--5" << 0 << 13;
        QTest::newRow("thousands separator") << "1,000" << 0 << 13;
        QTest::newRow("comma decimal") << "2,5" << 0 << 13;
        QTest::newRow("inf") << "inf" << 0 << 13;
        QTest::newRow("bad hex digit") << "&HG" << 0 << 13;
        QTest::newRow("bad octal digit") << "&O8" << 0 << 13;
        QTest::newRow("empty hex") << "&H" << 0 << 13;
        QTest::newRow("Arabic-Indic digit") << QString::fromUtf16(u"\u0663") << 0 << 13;
    }
    void convert() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(int, error);
        try {
            const int16_t got = platform::CInt(text);
            // Reached only when nothing was thrown, so a row that expects an error fails here.
            QCOMPARE(0, error);
            QCOMPARE(int(got), value);
        } catch (const platform::RuntimeError& e) {
            QCOMPARE(e.number(), error);
        }
    }
};
QUILL_TEST(ConversionTest)

#include "ConversionTest.moc"
