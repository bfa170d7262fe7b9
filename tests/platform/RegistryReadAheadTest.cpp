// The store read ahead at start-up: the first key open takes its keys only when it opens the very
// file that was read, unchanged and settled; in every other case it reads the file itself, with
// the same answers and the same errors as without a read ahead.
#include "support/TestRegistry.h"

#include "platform/Registry.h"
#include "platform/RegistryHive.h"
#include "platform/RegistryReadAhead.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace {

const QByteArray kHeader("WINE REGISTRY Version 2\n#arch=win32\n");
const QByteArray kBefore("C:/Games/Before");
const QByteArray kAfter("C:/Games/After!"); // as long as kBefore

// A store of a few hundred keys with the game's key among them, its value `path`.
QByteArray storeText(const QByteArray& path) {
    QByteArray text = kHeader;
    for (int k = 0; k < 300; ++k) {
        text += "[Software\\\\Vendor" + QByteArray::number(k % 7) + "\\\\Key" +
                QByteArray::number(k) + "] 1\n\"Data\"=hex:01,02,\\\n  03,04\n";
        if (k == 150)
            text += "[Software\\\\Marrowlight\\\\Lanternfall] 1\n\"Path\"=\"" + path + "\"\n";
    }
    return text;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The game's path as the key open and the value query give it, or the failing status.
QByteArray gamePath() {
    platform::HKEY key = 0;
    const int32_t status = platform::RegOpenKeyExA(
        platform::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Marrowlight\\Lanternfall"), 0,
        platform::KEY_QUERY_VALUE, &key);
    if (status != platform::ERROR_SUCCESS)
        return "status " + QByteArray::number(status);
    char data[256] = {};
    uint32_t size = sizeof data;
    uint32_t type = 0;
    const int32_t read =
        platform::RegQueryValueExA(key, QStringLiteral("Path"), nullptr, &type, data, &size);
    platform::RegCloseKey(key);
    if (read != platform::ERROR_SUCCESS)
        return "status " + QByteArray::number(read);
    return QByteArray(data);
}

// Waits until a file changed at `changed` (seconds) is older than two seconds by the clock that
// file times are taken from.
void waitUntilSettled(time_t changed) {
    for (;;) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > changed + 2)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace

class RegistryReadAheadTest : public QObject {
    Q_OBJECT
    QTemporaryDir mRoot;

    QString prefix(const QString& name) const { return mRoot.path() + QLatin1Char('/') + name; }
    QString store(const QString& name) const {
        return prefix(name) + QStringLiteral("/system.reg");
    }

    // The prefixes whose stores are left to settle, each named for its case.
    static QStringList settledPrefixes() {
        return {QStringLiteral("unchanged"),
                QStringLiteral("rewritten in place, same size"),
                QStringLiteral("rewritten, its old times set back"),
                QStringLiteral("replaced by another file"),
                QStringLiteral("removed"),
                QStringLiteral("the prefix changed"),
                QStringLiteral("same")};
    }

private slots:
    // Every store is written first and left to settle, one wait for all.
    void initTestCase() {
        time_t latest = 0;
        for (const QString& name : settledPrefixes()) {
            QVERIFY(QDir().mkpath(prefix(name)));
            QByteArray text = storeText(name == QLatin1String("same") ? "C:/Games/Same" : kBefore);
            if (name == QLatin1String("same"))
                text.replace("win32", "win64");
            writeFile(store(name), text);
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(store(name)).constData(), &st), 0);
            latest = std::max(latest, st.st_ctim.tv_sec);
        }
        waitUntilSettled(latest);
    }
    void cleanupTestCase() { qunsetenv("WINEPREFIX"); }

    // What a change between the read ahead and the first key open does: each case reads its
    // settled store ahead, changes it (or not) and opens the game's key.
    void firstOpenTakesOnlyTheSameFileUnchanged() {
        struct Case {
            const char* name;
            std::function<void(const QString& store)> change;
            bool taken;
            QByteArray path; // what the open finds
        };
        const QByteArray& before = kBefore;
        const QByteArray& after = kAfter;
        const auto rewrite = [&](const QString& store) { writeFile(store, storeText(after)); };
        const Case cases[] = {
            {"unchanged", [](const QString&) {}, true, before},
            {"rewritten in place, same size", rewrite, false, after},
            {"rewritten, its old times set back",
             [&](const QString& store) {
                 struct stat st {};
                 QCOMPARE(::stat(QFile::encodeName(store).constData(), &st), 0);
                 rewrite(store);
                 const struct timespec times[2] = {st.st_atim, st.st_mtim};
                 QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(store).constData(), times, 0), 0);
             },
             false, after},
            {"replaced by another file",
             [&](const QString& store) {
                 writeFile(store + QStringLiteral(".new"), storeText(after));
                 QCOMPARE(std::rename(QFile::encodeName(store + QStringLiteral(".new")).constData(),
                                      QFile::encodeName(store).constData()),
                          0);
             },
             false, after},
            {"removed", [](const QString& store) { QVERIFY(QFile::remove(store)); }, false,
             "status 2"},
            {"the prefix changed",
             [&](const QString& store) {
                 const QString other = QFileInfo(store).path() + QStringLiteral("-other");
                 QVERIFY(QDir().mkpath(other));
                 writeFile(other + QStringLiteral("/system.reg"), storeText(after));
                 qputenv("WINEPREFIX", other.toLocal8Bit());
             },
             false, after},
        };
        for (const Case& c : cases) {
            qputenv("WINEPREFIX", prefix(QLatin1String(c.name)).toLocal8Bit());
            const platform::RegistryReadAhead ahead;
            c.change(store(QLatin1String(c.name)));
            QCOMPARE(gamePath(), c.path);
            QVERIFY2(ahead.taken() == c.taken, c.name);
            if (QByteArray(c.name) == "removed")
                QCOMPARE(platform::registryReadError(), ENOENT);
            // A later open reads as it would have without the read ahead.
            QCOMPARE(gamePath(), c.path);
        }
    }

    // A store written just now is not read ahead: the first open reads it, once.
    void aJustWrittenStoreIsReadByTheOpen() {
        QVERIFY(QDir().mkpath(prefix(QStringLiteral("fresh"))));
        writeFile(store(QStringLiteral("fresh")), storeText("C:/Games/Fresh"));
        qputenv("WINEPREFIX", prefix(QStringLiteral("fresh")).toLocal8Bit());
        const platform::RegistryReadAhead ahead;
        QCOMPARE(gamePath(), QByteArray("C:/Games/Fresh"));
        QVERIFY(!ahead.taken());
    }

    // The keys handed over are the ones an ordinary read of the file makes: the same index, the
    // same values, the same view of a 64-bit prefix.
    void takenKeysAreTheOrdinaryOnes() {
        const QString path = store(QStringLiteral("same"));
        struct stat st {};
        qputenv("WINEPREFIX", prefix(QStringLiteral("same")).toLocal8Bit());
        std::optional<platform::TakenStore> taken;
        {
            const platform::RegistryReadAhead ahead;
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            QVERIFY(fd >= 0);
            QCOMPARE(::fstat(fd, &st), 0);
            ::close(fd);
            taken = platform::takeRegistryReadAhead(platform::registryFilePath(), &st);
            QVERIFY(ahead.taken());
        }
        QVERIFY(taken);
        platform::registry::Hive ordinary(::open(QFile::encodeName(path).constData(), O_RDONLY));
        QCOMPARE(taken->hive.index(), ordinary.index());
        QVERIFY(!ordinary.index().empty());
        QCOMPARE(taken->hive.win64(), true);
        const QString key = platform::registry::normalisedPath(
            QStringLiteral("Software\\Marrowlight\\Lanternfall"));
        QVERIFY(taken->hive.exists(QStringLiteral("software\\vendor3")));
        QCOMPARE(taken->hive.values(key).value(QStringLiteral("path")).data,
                 ordinary.values(key).value(QStringLiteral("path")).data);
    }
};

QUILL_TEST(RegistryReadAheadTest)
#include "RegistryReadAheadTest.moc"
