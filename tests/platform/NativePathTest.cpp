// Program paths turned into native ones: separators, drives through the Wine prefix, letter case.
#include "support/TestRegistry.h"

#include "platform/NativePath.h"
#include "platform/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Builds a throwaway Wine prefix in a temporary folder and checks how program paths are translated
// against it. initTestCase lays out drive_c, links dosdevices/d: to a folder outside the prefix
// and points WINEPREFIX there. The data rows then spell out the native path expected from
// toNativePath or toDrivePath, and a further test expects error 76 from both for paths that lie on
// no drive. The tests share the folder tree and the WINEPREFIX variable, so the one that unsets
// the variable sets it again before it ends.
class NativePathTest : public QObject {
    Q_OBJECT
    QTemporaryDir mRoot;
    QString prefix() const { return mRoot.path() + QStringLiteral("/prefix"); }

private slots:
    // The mixed case of these names matters: rows ask for them in other cases and expect the
    // spelling made here.
    void initTestCase() {
        QDir().mkpath(prefix() + QStringLiteral("/drive_c/Games/Example/Levels"));
        QDir().mkpath(mRoot.path() + QStringLiteral("/mnt/Data"));
        QFile readme(prefix() + QStringLiteral("/drive_c/Games/Example/Readme.txt"));
        QVERIFY(readme.open(QIODevice::WriteOnly));
        QDir().mkpath(prefix() + QStringLiteral("/dosdevices"));
        // Rows on drive D: expect the path through this link, dosdevices/d:/Data, and not its
        // target mnt/Data.
        QVERIFY(QFile::link(mRoot.path() + QStringLiteral("/mnt"),
                            prefix() + QStringLiteral("/dosdevices/d:")));
        qputenv("WINEPREFIX", prefix().toLocal8Bit());
    }
    void cleanupTestCase() { qunsetenv("WINEPREFIX"); }

    void maps_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("native");
        const QString c = prefix() + QStringLiteral("/drive_c");
        const QString r = mRoot.path();
        QTest::newRow("backslashes") << r + "\\mnt\\Data" << r + "/mnt/Data";
        QTest::newRow("drive c") << "C:\\Games\\Example" << c + "/Games/Example";
        // Parts that exist take their case from the disk. Pack1 does not exist, so it stays as
        // written: levels\Pack1 becomes Levels/Pack1.
        QTest::newRow("letter case")
            << "c:\\GAMES\\example\\levels\\Pack1" << c + "/Games/Example/Levels/Pack1";
        QTest::newRow("a file as written")
            << "C:\\Games\\Example\\Readme.txt" << c + "/Games/Example/Readme.txt";
        // Readme.txt is a file, so nothing can lie beneath it. Its own name is still matched on
        // disk, and x is added as written.
        QTest::newRow("beneath a file")
            << "C:\\GAMES\\Example\\readme.TXT\\x" << c + "/Games/Example/Readme.txt/x";
        QTest::newRow("trailing separator") << "C:\\Games\\Example\\" << c + "/Games/Example/";
        // New is missing, so there is nothing to match from there on and ONE keeps its capitals.
        QTest::newRow("missing tail kept") << "C:\\Games\\New\\ONE" << c + "/Games/New/ONE";
        QTest::newRow("dosdevices drive") << "D:\\data" << prefix() + "/dosdevices/d:/Data";
        QTest::newRow("drive alone") << "C:" << c;
        // Case is matched for a path without a drive too: MNT and data are found as mnt and Data.
        QTest::newRow("native case") << r + "/MNT/data" << r + "/mnt/Data";
        // Below a drive "." and ".." go by the text, as on Windows, and stop at the drive's root.
        QTest::newRow(".. on the drive") << "C:\\Games\\Example\\..\\Other" << c + "/Games/Other";
        QTest::newRow(". on the drive") << "C:\\Games\\.\\example" << c + "/Games/Example";
        QTest::newRow(".. at the root") << "C:\\..\\..\\games" << c + "/Games";
        // Two of the five ".." undo Example and Games; the other three stay at the root, which
        // leaves x directly on C:.
        QTest::newRow(".. above the root")
            << "C:\\Games\\Example\\..\\..\\..\\..\\..\\x" << c + "/x";
        QTest::newRow(".. back to the root") << "C:\\Games\\.." << c;
        // Missing\.. cancels out as text, without Missing having to exist; the parts after it are
        // still matched on disk.
        QTest::newRow(".. after a missing folder")
            << "C:\\Missing\\..\\GAMES\\example" << c + "/Games/Example";
        // The climb stops at the d: link itself, so it reaches neither dosdevices nor drive_c.
        QTest::newRow(".. above a dosdevices drive")
            << "D:\\..\\..\\data" << prefix() + "/dosdevices/d:/Data";
        // Rooted without a drive: on the current drive, C:.
        QTest::newRow("rooted with a backslash") << "\\Games\\example" << c + "/Games/Example";
        QTest::newRow("rooted, climbing") << "\\..\\..\\Games" << c + "/Games";
    }
    void maps() {
        QFETCH(QString, program);
        QFETCH(QString, native);
        QCOMPARE(platform::toNativePath(program), native);
    }

    // What the registry gives is always on one of the prefix's drives: a path rooted with either
    // separator, or not rooted at all, lies on C:.
    void drivePaths_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("native");
        const QString c = prefix() + QStringLiteral("/drive_c");
        QTest::newRow("drive") << "C:\\Games\\Example" << c + "/Games/Example";
        QTest::newRow("\\x") << "\\Games\\Example" << c + "/Games/Example";
        // Here the two translations differ: toNativePath takes a leading slash as a native path,
        // while toDrivePath puts it on C:.
        QTest::newRow("/x") << "/Games/Example" << c + "/Games/Example";
        QTest::newRow("/x climbing") << "/../../games/EXAMPLE" << c + "/Games/Example";
        QTest::newRow("not rooted") << "Games\\Example" << c + "/Games/Example";
        QTest::newRow("another drive") << "d:\\DATA" << prefix() + "/dosdevices/d:/Data";
    }
    void drivePaths() {
        QFETCH(QString, program);
        QFETCH(QString, native);
        QCOMPARE(platform::toDrivePath(program), native);
    }

    // A drive the prefix lacks, a share and a device path name nothing there: error 76, from
    // both translations.
    void notOnADriveIsPathNotFound_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("unknown drive") << "Q:\\x";
        QTest::newRow("share") << "\\\\server\\share\\x";
        QTest::newRow("share with slashes") << "//server/share/x";
        QTest::newRow("share, mixed") << "\\/server\\share";
        QTest::newRow("device path") << "\\\\?\\C:\\Games";
        QTest::newRow("device namespace") << "\\\\.\\C:";
    }
    void notOnADriveIsPathNotFound() {
        QFETCH(QString, program);
        // Ties the rows to isSharePath: every row but the one on drive Q: must count as a share
        // path, device paths among them.
        QVERIFY(platform::isSharePath(program) || program.startsWith("Q:"));
        for (const auto translate : {&platform::toNativePath, &platform::toDrivePath}) {
            try {
                translate(program);
                QFAIL("no error");
            } catch (const platform::RuntimeError& e) {
                QCOMPARE(e.number(), 76);
            }
        }
    }

    void prefixDefaultsToDotWine() {
        qunsetenv("WINEPREFIX");
        QCOMPARE(platform::winePrefix(), QDir::homePath() + QStringLiteral("/.wine"));
        // The trailing slash must be dropped from the result. This also puts the variable back for
        // whatever runs after this test.
        qputenv("WINEPREFIX", (prefix() + "/").toLocal8Bit());
        QCOMPARE(platform::winePrefix(), prefix());
    }
};

QUILL_TEST(NativePathTest)
#include "NativePathTest.moc"
