// Reading registry values from a Wine prefix's system.reg, through REG_ReadValue.
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "config/REG_RegistryFunctions.h"
#include "platform/Registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {
// Put into the variable before a read, this shows whether the read wrote to it: a result still
// equal to it was left alone.
const QVariant kUntouched = QStringLiteral("untouched");
}

// Each test copies a registry fixture into a temporary Wine prefix, points WINEPREFIX at it, opens
// a key and reads a value through REG_ReadValue. Status, content and type of the result are all
// checked.
class RegistryReadValueTest : public QObject {
    Q_OBJECT
    QTemporaryDir mPrefix;

    void usePrefix(const QString& fixture) {
        // QFile::copy does not overwrite an existing file, so the fixture of the previous row has
        // to go first.
        QFile::remove(mPrefix.path() + QStringLiteral("/system.reg"));
        QVERIFY(QFile::copy(dataPath(QStringLiteral("registry/") + fixture),
                            mPrefix.path() + QStringLiteral("/system.reg")));
        qputenv("WINEPREFIX", mPrefix.path().toLocal8Bit());
    }

private slots:
    // Once after the last test is enough, since usePrefix sets the variable anew for each row.
    void cleanupTestCase() { qunsetenv("WINEPREFIX"); }

    // "before" is what the variable holds on entry and "after" what it must hold on return. A
    // failed read has the same value in both.
    void readsOneValue_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("subKey");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariant>("after");
        const QString game = QStringLiteral("Software\\Example\\Game");
        QTest::newRow("string") << "basic.reg" << game << "Path" << kUntouched << 0
                                << QVariant(QStringLiteral("C:\\Games\\Example"));
        QTest::newRow("dword") << "basic.reg" << game << "Count" << kUntouched << 0
                               << QVariant(int32_t{42});
        // The 32 bits are taken as a signed number, so all bits set gives -1 and not 4294967295.
        QTest::newRow("dword all bits")
            << "basic.reg" << game << "Negative" << kUntouched << 0 << QVariant(int32_t{-1});
        // Types other than text and dword give status -1 and leave the variable as it was. This
        // row and the next two cover that.
        QTest::newRow("binary is another type")
            << "basic.reg" << game << "Binary" << kUntouched << -1 << kUntouched;
        QTest::newRow("expandable text is another type")
            << "basic.reg" << game << "Expand" << kUntouched << -1 << kUntouched;
        QTest::newRow("long hex over two lines")
            << "basic.reg" << game << "Long" << kUntouched << -1 << kUntouched;
        QTest::newRow("escapes") << "basic.reg" << game << "Escaped" << kUntouched << 0
                                 << QVariant(QStringLiteral("Say \"hi\"\n\u00e9 C:\\Dir"));
        // Empty text is a real result: the variable becomes a QString without characters, not an
        // invalid QVariant.
        QTest::newRow("empty text")
            << "basic.reg" << game << "Empty" << kUntouched << 0 << QVariant(QString());
        QTest::newRow("text stored as UTF-16 bytes")
            << "basic.reg" << game << "Wide" << kUntouched << 0 << QVariant(QStringLiteral("AB"));
        // The read succeeds but stores nothing. The variable starts out invalid here, unlike in
        // the other rows, and must still be invalid afterwards.
        QTest::newRow("size 0 leaves a fresh value empty")
            << "basic.reg" << game << "ZeroSize" << QVariant() << 0 << QVariant();
        // The key opens, and only the value is missing, so the status 2 comes from REG_ReadValue.
        QTest::newRow("missing value")
            << "basic.reg" << game << "Nothing" << kUntouched << 2 << kUntouched;
        QTest::newRow("value name in other case")
            << "basic.reg" << game << "pATH" << kUntouched << 0
            << QVariant(QStringLiteral("C:\\Games\\Example"));
        QTest::newRow("key name in other case")
            << "basic.reg"
            << "SOFTWARE\\EXAMPLE\\game"
            << "Path" << kUntouched << 0 << QVariant(QStringLiteral("C:\\Games\\Example"));
        // An empty name asks for the default value of the key.
        QTest::newRow("default value")
            << "basic.reg" << game << "" << kUntouched << 0 << QVariant(QStringLiteral("default"));
        // Windows sends a 32-bit program's reads of HKEY_LOCAL_MACHINE\Software to Wow6432Node, so
        // that copy wins in a 64-bit prefix. The next row has no such copy, and the plain key is
        // used.
        QTest::newRow("win64 sees Wow6432Node first")
            << "win64.reg" << game << "Path" << kUntouched << 0
            << QVariant(QStringLiteral("C:\\Program Files (x86)\\Game"));
        QTest::newRow("win64 without a Wow6432Node key")
            << "win64.reg"
            << "Software\\Only64"
            << "Path" << kUntouched << 0 << QVariant(QStringLiteral("C:\\Only64"));
    }
    void readsOneValue() {
        QFETCH(QString, fixture);
        QFETCH(QString, subKey);
        QFETCH(QString, name);
        QFETCH(QVariant, before);
        QFETCH(int, status);
        QFETCH(QVariant, after);
        usePrefix(fixture);
        platform::HKEY key = 0;
        // The open has to succeed in every row, including those whose read fails, so that a
        // failure can only come from the value.
        QCOMPARE(platform::RegOpenKeyExA(platform::HKEY_LOCAL_MACHINE, subKey, 0,
                                         platform::KEY_QUERY_VALUE, &key),
                 0);
        QVariant value = before;
        QCOMPARE(REG_ReadValue(key, name, value), status);
        QCOMPARE(value, after);
        // QVariant can treat numbers of different types as equal, so the type is compared as well.
        // It also separates empty text from an invalid value.
        QCOMPARE(value.typeId(), after.typeId());
        QCOMPARE(platform::RegCloseKey(key), 0);
    }

    void missingKeyIsNotFound() {
        usePrefix(QStringLiteral("basic.reg"));
        platform::HKEY key = 0;
        QCOMPARE(platform::RegOpenKeyExA(platform::HKEY_LOCAL_MACHINE,
                                         QStringLiteral("Software\\Nobody"), 0,
                                         platform::KEY_QUERY_VALUE, &key),
                 platform::ERROR_FILE_NOT_FOUND);
        QVariant value = kUntouched;
        // The key variable is passed on after the failed open. The read only has to report some
        // failure, whatever its number, and must not touch the variable.
        QVERIFY(REG_ReadValue(key, QStringLiteral("Path"), value) != 0);
        QCOMPARE(value, kUntouched);
    }
};

QUILL_TEST(RegistryReadValueTest)
#include "RegistryTest.moc"
