// File bytes to text: UTF-8 when the whole file is valid UTF-8, else Windows-1252.
#include "support/TestRegistry.h"

#include "platform/TextDecoding.h"

#include <QTest>

// Feeds platform::decodeText one byte sequence per row and compares the whole text, so a wrong
// choice of encoding fails as surely as a byte order mark left in the result.
class TextDecodingTest : public QObject {
    Q_OBJECT
private slots:
    void decode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("plain, text\r\n") << "plain, text\r\n";
        QTest::newRow("UTF-8") << QByteArray("Caf\xC3\xA9 \xC3\x86r\xC3\xB8") << "Café Ærø";
        // The literal is split because C, a and f are hex digits too and would be read into the
        // \xBF escape.
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF"
                                                      "Caf\xC3\xA9")
                                        << "Café";
        QTest::newRow("only a BOM") << QByteArray("\xEF\xBB\xBF") << "";
        QTest::newRow("Windows-1252") << QByteArray("Caf\xE9 \xC6r\xF8") << "Café Ærø";
        QTest::newRow("1252 high controls")
            << QByteArray("\x80\x85\x91\x92\x93\x94\x96\x97\x99\x9F")
            << QString::fromUtf8("€…‘’“”–—™Ÿ");
        // Each byte is expected as the control character of the same number, 0x81 as U+0081.
        QTest::newRow("1252 unassigned bytes")
            << QByteArray("\x81\x8D\x8F\x90\x9D")
            << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
        // One stray byte anywhere makes the whole file Windows-1252, UTF-8 look-alikes included.
        QTest::newRow("mixed") << QByteArray("\xC3\xA9 \xE9") << QString::fromUtf8("Ã© é");
        // C3 opens a two-byte sequence whose second byte is missing.
        QTest::newRow("UTF-8 cut at the end") << QByteArray("ab\xC3") << QString::fromUtf8("abÃ");
        // The lone E9 rules out UTF-8, so the mark's three bytes stay as text.
        QTest::newRow("BOM then 1252")
            << QByteArray("\xEF\xBB\xBF\xE9") << QString::fromUtf8("ï»¿é");
    }
    void decode() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(platform::decodeText(bytes), text);
    }
};
QUILL_TEST(TextDecodingTest)

#include "TextDecodingTest.moc"
