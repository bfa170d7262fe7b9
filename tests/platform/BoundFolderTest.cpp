// Folders opened once: a drive path beneath its drive's folder, a folder strictly beneath a held
// one, and what is refused on the way (links out, climbing, the parent itself, shares).
#include "support/TestRegistry.h"

#include "platform/Batch.h"
#include "platform/NameMatch.h"
#include "platform/NativePath.h"
#include "platform/shell/BoundFolder.h"
#include "platform/shell/Descriptor.h"
#include "platform/shell/ItemList.h"
#include "platform/shell/NameIndex.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class BoundFolderTest : public QObject {
    Q_OBJECT
    QTemporaryDir mRoot;
    QString c(const QString& rel = QString()) const {
        return mRoot.path() + QStringLiteral("/prefix/drive_c") + rel;
    }

private slots:
    void initTestCase() {
        QDir().mkpath(c("/Games/Example/Levels/Deep"));
        QDir().mkpath(mRoot.path() + QStringLiteral("/outside"));
        QVERIFY(QFile::link(QStringLiteral("Example"), c("/Games/Relative")));
        // An absolute target counts from the drive's root, as the game sees it.
        QVERIFY(QFile::link(QStringLiteral("/Games/Example"), c("/Games/Absolute")));
        QVERIFY(QFile::link(mRoot.path() + QStringLiteral("/outside"), c("/Games/Out")));
        QVERIFY(
            QFile::link(mRoot.path() + QStringLiteral("/outside"), c("/Games/Example/OutLink")));
        QVERIFY(QFile::link(QStringLiteral("."), c("/Games/Example/SelfLink")));
        // Drive D is the prefix's drive_c by its dosdevices link; a dosdevices entry for E that
        // is a file, not a folder, makes no drive.
        QDir().mkpath(mRoot.path() + QStringLiteral("/prefix/dosdevices"));
        QVERIFY(QFile::link(QStringLiteral("../drive_c"),
                            mRoot.path() + QStringLiteral("/prefix/dosdevices/d:")));
        QFile notAFolder(mRoot.path() + QStringLiteral("/prefix/dosdevices/e:"));
        QVERIFY(notAFolder.open(QIODevice::WriteOnly));
        qputenv("WINEPREFIX", (mRoot.path() + QStringLiteral("/prefix")).toLocal8Bit());
    }
    void cleanupTestCase() { qunsetenv("WINEPREFIX"); }

    // Each row: the game path, and the error (0: held, and then the game folder itself).
    void driveFolders_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("error");
        QTest::newRow("drive path") << "C:\\Games\\Example" << 0;
        QTest::newRow("rooted, other case") << "\\games\\EXAMPLE" << 0;
        QTest::newRow("rooted with a slash") << "/Games/Example" << 0;
        QTest::newRow("relative link inside") << "C:\\Games\\Relative" << 0;
        QTest::newRow("absolute link, from the drive's root") << "C:\\Games\\Absolute" << 0;
        QTest::newRow("link outside the drive") << "C:\\Games\\Out" << ENOENT;
        QTest::newRow("missing") << "C:\\Games\\Gone" << ENOENT;
        QTest::newRow("share") << "\\\\server\\share\\Games" << ENODEV;
        QTest::newRow("device path") << "\\\\?\\C:\\Games\\Example" << ENODEV;
        QTest::newRow("unknown drive") << "Q:\\Games" << ENODEV;
        QTest::newRow("drive through dosdevices") << "d:\\Games\\Example" << 0;
        QTest::newRow("drive whose dosdevices entry is a file") << "E:\\Games" << ENODEV;
    }
    void driveFolders() {
        QFETCH(QString, path);
        QFETCH(int, error);
        const platform::BoundFolder game = platform::bindDriveFolder(path);
        QCOMPARE(game.error(), error);
        QCOMPARE(game.valid(), error == 0);
        if (error == 0) {
            QCOMPARE(game.text(), path);
            QVERIFY(platform::sameFolder(game, platform::bindNativeFolder(c("/Games/Example"))));
        }
    }

    // Each row: the names beneath the game folder, whether missing ones are made, and the error
    // (0: held, "self": held but the game folder itself).
    void beneath_data() {
        QTest::addColumn<QString>("names");
        QTest::addColumn<bool>("create");
        QTest::addColumn<int>("error");
        QTest::newRow("levels") << "Levels" << false << 0;
        QTest::newRow("other case") << "LEVELS" << false << 0;
        QTest::newRow("two names, other case") << "LEVELS\\deep" << false << 0;
        QTest::newRow("two names as written") << "Levels\\Deep" << false << 0;
        QTest::newRow("through .") << ".\\Levels" << false << 0;
        QTest::newRow("empty") << "" << false << EINVAL;
        QTest::newRow(".") << "." << false << EINVAL;
        QTest::newRow(".\\") << ".\\" << false << EINVAL;
        QTest::newRow("Levels\\..") << "Levels\\.." << false << EINVAL;
        QTest::newRow("climbing out") << "..\\Relative" << false << EXDEV;
        QTest::newRow("a link outside") << "OutLink" << false << EXDEV;
        QTest::newRow("below a link outside") << "OutLink\\x" << true << EXDEV;
        QTest::newRow("missing") << "New\\Deep" << false << ENOENT;
        QTest::newRow("missing, made") << "Made\\Deep" << true << 0;
    }
    void beneath() {
        QFETCH(QString, names);
        QFETCH(bool, create);
        QFETCH(int, error);
        const platform::BoundFolder game = platform::bindDriveFolder("C:\\Games\\Example");
        QVERIFY(game.valid());
        const platform::BoundFolder levels = platform::bindBeneath(game, names, create);
        QCOMPARE(levels.error(), error);
        QCOMPARE(levels.text(), "C:\\Games\\Example\\" + names);
        if (error == 0) {
            QVERIFY(!platform::sameFolder(levels, game));
            // Where it was opened, as the folders spell the names.
            QString spelt = names;
            spelt.replace(QStringLiteral(".\\"), QString()).replace('\\', '/');
            for (const char* name : {"Levels", "Deep"})
                spelt.replace(QString::fromLatin1(name), QString::fromLatin1(name),
                              Qt::CaseInsensitive);
            QCOMPARE(levels.native(), c("/Games/Example/") + spelt);
        }
        QVERIFY(QDir(mRoot.path() + QStringLiteral("/outside")).isEmpty());
    }

    // A link to the folder itself is held, and it is the parent: the caller refuses it.
    void linkToTheParentIsTheParent() {
        const platform::BoundFolder game = platform::bindDriveFolder("C:\\Games\\Example");
        const platform::BoundFolder self = platform::bindBeneath(game, "SelfLink", false);
        QVERIFY(self.valid());
        QVERIFY(platform::sameFolder(self, game));
    }

    // The case-free match, one name at a time and within a batch: the same answers, the folder
    // listed once in the batch, what the batch notes kept, a change by others seen.
    void caseFreeMatch() {
        QTemporaryDir dir;
        const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        for (const char* name : {"Beta", "alpha", "ALPHA", "Gamma\xc3\xa9"})
            QVERIFY(::mkdirat(fd, name, 0777) == 0);
        using platform::shell::matchName;
        const auto answers = [fd] {
            QList<QByteArray> out;
            for (const char* name : {"beta", "Alpha", "alpha", "GAMMA\xc3\x89", "delta"})
                out << matchName(fd, name);
            return out;
        };
        const QList<QByteArray> expected = {"Beta", "ALPHA", "alpha", "Gamma\xc3\xa9", "delta"};
        QCOMPARE(answers(), expected);
        {
            const platform::Batch batch;
            const int before = platform::shell::caseFreeListings();
            QCOMPARE(answers(), expected);
            QCOMPARE(answers(), expected);
            QCOMPARE(platform::shell::caseFreeListings(), before + 1);
            // The batch's own changes, noted as it makes them.
            QVERIFY(::mkdirat(fd, "Delta", 0777) == 0);
            platform::shell::noteNameChanged(fd, "Delta");
            QVERIFY(::unlinkat(fd, "ALPHA", AT_REMOVEDIR) == 0);
            platform::shell::noteNameChanged(fd, "alpha");
            QCOMPARE(matchName(fd, "DELTA"), QByteArray("Delta"));
            QCOMPARE(matchName(fd, "Alpha"), QByteArray("alpha"));
            QCOMPARE(platform::shell::caseFreeListings(), before + 1);
            // A change the batch did not make, at another time of the folder: listed again.
            QVERIFY(::mkdirat(fd, "Epsilon", 0777) == 0);
            const struct timespec later[2] = {{0, UTIME_OMIT}, {1, 0}};
            QVERIFY(::futimens(fd, later) == 0);
            QCOMPARE(matchName(fd, "epsilon"), QByteArray("Epsilon"));
            QCOMPARE(platform::shell::caseFreeListings(), before + 2);
        }
        ::close(fd);
    }

    // Names on disk beside the name asked for: letter case is ignored only where both are valid
    // text; a name holding a byte that is not valid UTF-8 matches only the same bytes, and
    // never the U+FFFD that stands in for that byte when it is shown (EF BF BD), either way
    // round.
    void namesMatchExactlyWhereTheyAreNotText_data() {
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<bool>("matches");
        QTest::newRow("other case") << QByteArray("PACK1") << QByteArray("pack1") << true;
        QTest::newRow("other case, non-ASCII") << QByteArray("\xC3\x91"
                                                             "and\xC3\xBA")
                                               << QByteArray("\xC3\xB1"
                                                             "AND\xC3\x9A")
                                               << true;
        QTest::newRow("byte FF, asked as U+FFFD")
            << QByteArray("Pack\xFF") << QByteArray("Pack\xEF\xBF\xBD") << false;
        QTest::newRow("U+FFFD, asked as byte FF")
            << QByteArray("Pack\xEF\xBF\xBD") << QByteArray("Pack\xFF") << false;
        QTest::newRow("byte FF, other case")
            << QByteArray("PACK\xFF") << QByteArray("pack\xFF") << false;
        QTest::newRow("byte FF, the same bytes")
            << QByteArray("Pack\xFF") << QByteArray("Pack\xFF") << true;
        QTest::newRow("a lone continuation byte, asked as U+FFFD") << QByteArray("a\x80"
                                                                                 "b")
                                                                   << QByteArray("a\xEF\xBF\xBD"
                                                                                 "b")
                                                                   << false;
    }
    void namesMatchExactlyWhereTheyAreNotText() {
        QFETCH(QByteArray, onDisk);
        QFETCH(QByteArray, asked);
        QFETCH(bool, matches);
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.path()) + '/' + onDisk;
        QVERIFY(::mkdir(path.constData(), 0755) == 0);
        const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        const QByteArray found = platform::shell::matchName(fd, asked);
        ::close(fd);
        const auto removeIt = qScopeGuard([&] { ::rmdir(path.constData()); });
        QCOMPARE(found, matches ? onDisk : asked);
        QCOMPARE(platform::namesMatch(onDisk, asked), matches);
        QCOMPARE(platform::nameMatchKey(onDisk) == platform::nameMatchKey(asked), matches);
        // The program's own paths: a name asked for as text finds only what that text names.
        if (asked.isValidUtf8()) {
            const QString native =
                platform::toNativePath(dir.path() + QLatin1Char('/') + QString::fromUtf8(asked));
            QCOMPARE(QFile::encodeName(native).endsWith('/' + onDisk), matches);
        }
    }

    // Wildcard patterns over the same kind of names: letter case ignored for valid text alone,
    // and a byte that is no text matched by "?" or "*" but never by a U+FFFD of the pattern.
    void patternsTakeInvalidBytesExactly_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QList<QByteArray>>("matched");
        const QByteArray invalid("Pack\xFF");
        const QByteArray twin("Pack\xEF\xBF\xBD");
        const QByteArray other("PACKA");
        QTest::newRow("U+FFFD in the pattern") << QStringLiteral("Pack\uFFFD") << QList{twin};
        QTest::newRow("other case") << QStringLiteral("pack?") << QList{other, twin};
        QTest::newRow("one character") << QStringLiteral("Pack?") << QList{other, twin, invalid};
        QTest::newRow("everything") << QStringLiteral("P*") << QList{other, twin, invalid};
    }
    void patternsTakeInvalidBytesExactly() {
        QFETCH(QString, pattern);
        QFETCH(QList<QByteArray>, matched);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        const QList<QByteArray> names = {"Pack\xFF", "Pack\xEF\xBF\xBD", "PACKA"};
        for (const QByteArray& n : names)
            QVERIFY(::mkdir((folder + '/' + n).constData(), 0755) == 0);
        const auto removeThem = qScopeGuard([&] {
            for (const QByteArray& n : names)
                ::rmdir((folder + '/' + n).constData());
        });
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        int error = 0;
        QList<QByteArray> found;
        for (const auto& e : platform::shell::matchPattern(
                 fd, platform::shell::listFolder(fd, error), pattern, false))
            found << e.name;
        ::close(fd);
        QCOMPARE(found, matched);
    }
};

QUILL_TEST(BoundFolderTest)
#include "BoundFolderTest.moc"
