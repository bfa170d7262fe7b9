// The registry calls: status codes and sizes as the Windows calls give them, and files that are
// not what they should be.
#include "support/TestRegistry.h"

#include "platform/Registry.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

class RegistryCallsTest : public QObject {
    Q_OBJECT
    QTemporaryDir mPrefix;

    void writeStore(const QByteArray& bytes) {
        QFile f(mPrefix.path() + QStringLiteral("/system.reg"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        qputenv("WINEPREFIX", mPrefix.path().toLocal8Bit());
    }

private slots:
    void cleanupTestCase() { qunsetenv("WINEPREFIX"); }

    void sizesAndStatusCodes() {
        writeStore("WINE REGISTRY Version 2\n\n[Software\\\\A] 1\n\"Path\"=\"C:\\\\Dir\"\n"
                   "\"N\"=dword:00000102\n");
        platform::HKEY key = 0;
        QCOMPARE(platform::RegOpenKeyExA(platform::HKEY_LOCAL_MACHINE, QStringLiteral("Software"),
                                         0, platform::KEY_QUERY_VALUE, &key),
                 0); // a key above a listed one exists
        platform::HKEY sub = 0;
        QCOMPARE(
            platform::RegOpenKeyExA(key, QStringLiteral("a"), 0, platform::KEY_QUERY_VALUE, &sub),
            0);
        uint32_t type = 0;
        uint32_t size = 0;
        QCOMPARE(
            platform::RegQueryValueExA(sub, QStringLiteral("Path"), nullptr, &type, nullptr, &size),
            0);
        QCOMPARE(type, platform::REG_SZ);
        QCOMPARE(size, 7u); // C:\Dir and its terminator
        char small[3] = {};
        size = sizeof small;
        QCOMPARE(
            platform::RegQueryValueExA(sub, QStringLiteral("Path"), nullptr, &type, small, &size),
            platform::ERROR_MORE_DATA);
        QCOMPARE(size, 7u);
        char buffer[7] = {};
        QCOMPARE(
            platform::RegQueryValueExA(sub, QStringLiteral("Path"), nullptr, &type, buffer, &size),
            0);
        QCOMPARE(QByteArray(buffer, 7), QByteArray("C:\\Dir", 7));
        int32_t n = 0;
        size = 4;
        QCOMPARE(platform::RegQueryValueExA(sub, QStringLiteral("n"), nullptr, &type, &n, &size),
                 0);
        QCOMPARE(type, platform::REG_DWORD);
        QCOMPARE(n, 0x102);
        QCOMPARE(platform::RegCloseKey(sub), 0);
        QCOMPARE(platform::RegCloseKey(sub), platform::ERROR_INVALID_HANDLE);
        QCOMPARE(
            platform::RegQueryValueExA(sub, QStringLiteral("Path"), nullptr, &type, nullptr, &size),
            platform::ERROR_INVALID_HANDLE);
        platform::RegCloseKey(key);
    }

    void missingStoreFindsNothing() {
        qputenv("WINEPREFIX", (mPrefix.path() + QStringLiteral("/nowhere")).toLocal8Bit());
        platform::HKEY key = 0;
        QCOMPARE(platform::RegOpenKeyExA(platform::HKEY_LOCAL_MACHINE, QStringLiteral("Software"),
                                         0, platform::KEY_QUERY_VALUE, &key),
                 platform::ERROR_FILE_NOT_FOUND);
    }

    void garbageNeverCrashes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no header") << QByteArray("[Software\\\\A] 1\n\"Path\"=\"x\"\n");
        QTest::newRow("unterminated key")
            << QByteArray("WINE REGISTRY Version 2\n[Software\\\\A\n\"Path\"=\"x\n");
        QTest::newRow("unterminated values")
            << QByteArray("WINE REGISTRY Version 2\n[A] 1\n\"Path\"=\"x\\\n\"B\"=dword:zz\n"
                          "\"C\"=hex:1,22,333\n\"D\"=hex(\n\"E\"=str(2):\"\n@\n\"F\"\n");
        QTest::newRow("endless continuation")
            << (QByteArray("WINE REGISTRY Version 2\n[A] 1\n\"Path\"=hex:01,\\\n") +
                QByteArray(20000, '\\') + "\n");
        QTest::newRow("escapes at the end") << QByteArray("WINE REGISTRY Version 2\n[A\\");
        QByteArray noise("WINE REGISTRY Version 2\n");
        QRandomGenerator random(7);
        for (int k = 0; k < 200000; ++k)
            noise += static_cast<char>("[]\"\\=@:,x0a\n #"[random.bounded(15)]);
        QTest::newRow("noise") << noise;
    }
    void garbageNeverCrashes() {
        QFETCH(QByteArray, bytes);
        writeStore(bytes);
        platform::HKEY key = 0;
        const int32_t status = platform::RegOpenKeyExA(
            platform::HKEY_LOCAL_MACHINE, QStringLiteral("A"), 0, platform::KEY_QUERY_VALUE, &key);
        QVERIFY(status == 0 || status == platform::ERROR_FILE_NOT_FOUND);
        if (status == 0) {
            uint32_t type = 0;
            uint32_t size = 0;
            platform::RegQueryValueExA(key, QStringLiteral("Path"), nullptr, &type, nullptr, &size);
            platform::RegCloseKey(key);
        }
    }
};

QUILL_TEST(RegistryCallsTest)
#include "RegistryTest.moc"
