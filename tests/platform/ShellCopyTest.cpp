// What a copy writes, inside a FileOperationScope: sparse files keep their holes, a collision name
// that cannot be made ends with a message, each file takes its name whole (written unnamed, or
// under a partial name where unnamed files are not to be had), partial files left by a copy that
// was killed are removed by the next copy (and one that another copy is writing is not), a
// copy killed mid-file leaves no file under its final name, and a first install that is killed
// leaves no folder under the pack's name.
#include "support/TestRegistry.h"

#include "platform/ShellTestKit.h"
#include "platform/shell/FileOperationScope.h"
#include "platform/shell/PartialFile.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shelltest;
using platform::FO_COPY;
using platform::shell::PartialWay;

namespace {

constexpr qint64 kMiB = 1 << 20;

// The way the copies take while it lives (the best way is the default).
struct CopyWay {
    explicit CopyWay(PartialWay way) { platform::shell::choosePartialWay(way); }
    ~CopyWay() { platform::shell::choosePartialWay(PartialWay::Best); }
};

// The program folder with the pack Pack1 and the levels folder (possibly elsewhere), and one copy
// of the pack into the levels folder as the program makes it. The whole site lies under `root`
// (the temporary folder when empty). A `firstInstall` has no Pack1 in the levels folder yet.
struct Site {
    QTemporaryDir dir;
    QString levelsBase;
    explicit Site(const QString& levelsAt = QString(), const QString& root = QString(),
                  bool firstInstall = false)
        : dir((root.isEmpty() ? QDir::tempPath() : root) + QStringLiteral("/shellcopy-XXXXXX")),
          levelsBase(levelsAt) {
        if (levelsBase.isEmpty())
            levelsBase = p("levels");
        QDir().mkpath(p("app/Pack1"));
        QDir().mkpath(levelsBase + (firstInstall ? "" : "/Pack1"));
    }
    QString p(const QString& rel) const { return dir.path() + QLatin1Char('/') + rel; }
    QString pack(const QString& rel) const { return p("app/Pack1/" + rel); }
    QString installed(const QString& rel) const { return levelsBase + "/Pack1/" + rel; }
    int32_t copy(const QStringList& from = {"*.*"}, uint16_t flags = kDefaults) const {
        const platform::FileOperationScope scope({platform::bindNativeFolder(p("app")), "Pack1"},
                                                 {platform::bindNativeFolder(levelsBase), "Pack1"});
        QStringList items;
        for (const QString& f : from)
            items << p("app") + "\\Pack1\\" + f;
        Op op;
        return op.run(FO_COPY, items, {levelsBase + "\\Pack1"}, flags);
    }
};

struct stat statOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// The names in `folder` that a partial file of a copy has.
QStringList partials(const QString& folder) {
    return QDir(folder).entryList({".partial-copy-*", "*.partial-copy-*"},
                                  QDir::AllEntries | QDir::Hidden | QDir::System);
}

const QByteArray& bigContent() {
    static const QByteArray bytes = [] {
        QByteArray b(16 * kMiB, 'n');
        for (qsizetype k = 0; k < b.size(); k += 4096)
            b[k] = char(k / 4096);
        return b;
    }();
    return bytes;
}

// The child: copies the pack while no file may grow beyond 4 MiB; the write past that limit
// kills the process on the spot (SIGKILL, as kill -9 would), in the middle of the file.
int killedMidCopy() {
    std::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
    const rlimit limit{4 * kMiB, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    platform::setShellUi(nullptr);
    platform::shell::choosePartialWay(PartialWay(qEnvironmentVariableIntValue("QM_WAY")));
    const QString site = qEnvironmentVariable("QM_SITE");
    const platform::FileOperationScope scope(
        {platform::bindNativeFolder(site + "/app"), "Pack1"},
        {platform::bindNativeFolder(site + "/levels"), "Pack1"});
    Op op;
    op.run(FO_COPY, {site + "/app\\Pack1\\*.*"}, {site + "/levels\\Pack1"}, kDefaults);
    return 0; // not reached: the copy is bigger than the limit
}

} // namespace

Q_DECLARE_METATYPE(PartialWay)

class ShellCopyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<InstalledRecordingShellUi> ui;

private slots:
    void init() { ui = std::make_unique<InstalledRecordingShellUi>(); }
    void cleanup() { ui.reset(); }

    // Each row: the stretches of data in a file of 64 MiB or up to the last stretch's end
    // (offset and length in MiB), the rest holes; and whether the levels folder lies on another
    // file system (the copy through a buffer there, not in the kernel).
    void sparseFileKeepsItsHoles_data() {
        QTest::addColumn<QList<int>>("stretches");
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("data, hole, data, hole") << QList<int>{0, 1, 32, 2} << false;
        QTest::newRow("a hole first, data at the end") << QList<int>{63, 1} << false;
        QTest::newRow("all holes") << QList<int>{} << false;
        QTest::newRow("no holes") << QList<int>{0, 64} << false;
        QTest::newRow("another file system: data, hole, data") << QList<int>{0, 1, 40, 1} << true;
        QTest::newRow("4 GiB, nearly all holes") << QList<int>{1024, 1, 4095, 1} << false;
    }
    void sparseFileKeepsItsHoles() {
        QFETCH(QList<int>, stretches);
        QFETCH(bool, elsewhere);
        QTemporaryDir other(QStringLiteral("/dev/shm/shellcopy-XXXXXX"));
        if (elsewhere &&
            (!other.isValid() || statOf(other.path()).st_dev == statOf(QDir::tempPath()).st_dev))
            QSKIP("no second file system here");
        Site site(elsewhere ? other.path() : QString());
        const QByteArray source = QFile::encodeName(site.pack("big.bin"));
        {
            const int fd = ::open(source.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(fd >= 0);
            const qint64 size = stretches.isEmpty()
                                    ? 64
                                    : qMax(64, stretches[stretches.size() - 2] + stretches.last());
            QCOMPARE(::ftruncate(fd, size * kMiB), 0);
            const QByteArray data(kMiB, 'd');
            for (qsizetype k = 0; k < stretches.size(); k += 2)
                for (int m = 0; m < stretches[k + 1]; ++m)
                    QCOMPARE(::pwrite(fd, data.constData(), kMiB, (stretches[k] + m) * kMiB),
                             ssize_t(kMiB));
            ::close(fd);
        }
        QCOMPARE(site.copy(), 0);
        QVERIFY2(ui->errors().isEmpty(), qPrintable(ui->errors().join('\n')));
        const struct stat in = statOf(site.pack("big.bin"));
        const struct stat out = statOf(site.installed("big.bin"));
        QCOMPARE(out.st_size, in.st_size);
        // The copy takes no more room than the source (a few blocks of the file system's own
        // rounding aside).
        QVERIFY2(
            out.st_blocks <= in.st_blocks + 64,
            qPrintable(QStringLiteral("%1 blocks for %2").arg(out.st_blocks).arg(in.st_blocks)));
        if (in.st_size <= 64 * kMiB) {
            QVERIFY(get(site.installed("big.bin")) == get(site.pack("big.bin")));
        } else {
            // A big file is compared by its stretches of data and a piece of each hole before.
            QFile copy(site.installed("big.bin"));
            QVERIFY(copy.open(QIODevice::ReadOnly));
            for (qsizetype k = 0; k < stretches.size(); k += 2) {
                QVERIFY(copy.seek((stretches[k] - 1) * kMiB));
                QCOMPARE(copy.read(kMiB), QByteArray(kMiB, '\0'));
                QCOMPARE(copy.read(stretches[k + 1] * kMiB),
                         QByteArray(stretches[k + 1] * kMiB, 'd'));
            }
        }
    }

    // RenameOnCollision with a name so long that "<name> - Copy" cannot exist: the copy ends
    // with a message, at once, and writes nothing.
    void collisionNameThatCannotBeMadeEndsTheCopy_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("a file") << false;
        QTest::newRow("a folder") << true;
    }
    void collisionNameThatCannotBeMadeEndsTheCopy() {
        QFETCH(bool, folder);
        Site site;
        const QString name = QString(246, QLatin1Char('n')) + ".map"; // 250 characters
        put(folder ? site.pack(name + "/inside.map") : site.pack(name), "new");
        put(folder ? site.installed(name + "/inside.map") : site.installed(name), "old");
        const auto before = snapshot(site.installed(""));
        QVERIFY(site.copy({name}, kDefaults | platform::FOF_RENAMEONCOLLISION) != 0);
        QCOMPARE(ui->errors().size(), 1);
        QVERIFY2(ui->errors().first().contains("No new name can be given to the copy. File "
                                               "name too long."),
                 qPrintable(ui->errors().first()));
        QCOMPARE(snapshot(site.installed("")), before);
    }

    // What stands in the installed folder before a copy into it: a partial file that no copy
    // holds any more is removed; one that a copy is writing (it holds the file's lock) and an
    // ordinary file are kept.
    void leftOverPartialsAreRemoved_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>(
            "kind"); // "file", "locked file", "link", "folder" or "locked folder"
        QTest::addColumn<bool>("removed");
        QTest::newRow("left by a killed copy") << ".partial-copy-0123456789abcdef"
                                               << "file" << true;
        QTest::newRow("a link left by a killed copy") << ".partial-copy-fedcba9876543210"
                                                      << "link" << true;
        QTest::newRow("left by an earlier version, named for its process")
            << "a.map.partial-copy-4242-0"
            << "file" << true;
        QTest::newRow("being written by another copy") << ".partial-copy-00000000deadbeef"
                                                       << "locked file" << false;
        QTest::newRow("an ordinary file with a like name") << "notes.partial-copy"
                                                           << "file" << false;
        QTest::newRow("a folder left by a killed first install") << ".partial-copy-00000000cafef00d"
                                                                 << "folder" << true;
        QTest::newRow("a folder another copy is filling") << ".partial-copy-00000000feedface"
                                                          << "locked folder" << false;
    }
    void leftOverPartialsAreRemoved() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        Site site;
        put(site.pack("a.map"), "new a");
        put(site.pack("sub/b.map"), "new b");
        const QString at = site.installed("sub/" + name); // in a folder below the entry's own
        QDir().mkpath(site.installed("sub"));
        int held = -1;
        if (kind == "link") {
            QVERIFY(QFile::link("b.map", at));
        } else if (kind.endsWith("folder")) {
            put(at + "/deep/c.map", "partial");
            QVERIFY(QFile::link("/", at + "/root"));
            if (kind == "locked folder") {
                held =
                    ::open(QFile::encodeName(at).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
            }
        } else {
            put(at, "partial");
            if (kind == "locked file") {
                held = ::open(QFile::encodeName(at).constData(), O_RDONLY | O_CLOEXEC);
                QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
            }
        }
        QCOMPARE(site.copy(), 0);
        if (held >= 0)
            ::close(held);
        QCOMPARE(QFileInfo::exists(at) || QFileInfo(at).isSymLink(), !removed);
        QCOMPARE(get(site.installed("sub/b.map")), QByteArray("new b"));
    }

    // A copy each way, on both file systems: each file stands under its name with the pack's
    // bytes, its time of last change and its permission bits alone (under the umask), a replaced
    // file has the new bytes, and no partial name is left anywhere.
    void filesTakeTheirNamesWhole_data() {
        QTest::addColumn<PartialWay>("way");
        QTest::addColumn<bool>("shm");
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<int>("mode");
        QTest::newRow("unnamed, new") << PartialWay::Best << false << false << 0640;
        QTest::newRow("unnamed, replacing, set-user-id")
            << PartialWay::Best << false << true << 04755;
        QTest::newRow("linked through /proc, new, set-user-id")
            << PartialWay::LinkThroughProc << false << false << 04755;
        QTest::newRow("linked through /proc, replacing")
            << PartialWay::LinkThroughProc << false << true << 0640;
        QTest::newRow("partial name, new, set-user-id")
            << PartialWay::Named << false << false << 04755;
        QTest::newRow("partial name, replacing") << PartialWay::Named << false << true << 0640;
        QTest::newRow("tmpfs, unnamed, replacing") << PartialWay::Best << true << true << 0600;
        QTest::newRow("tmpfs, linked through /proc, new")
            << PartialWay::LinkThroughProc << true << false << 0600;
        QTest::newRow("tmpfs, partial name, new") << PartialWay::Named << true << false << 0600;
    }
    void filesTakeTheirNamesWhole() {
        QFETCH(PartialWay, way);
        QFETCH(bool, shm);
        QFETCH(bool, replacing);
        QFETCH(int, mode);
        if (shm && !QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            QSKIP("no /dev/shm here");
        const CopyWay taken(way);
        Site site(QString(), shm ? QStringLiteral("/dev/shm") : QString());
        const QStringList names{"a.map", "sub/b.map", "sub/empty.map"};
        for (const QString& n : names) {
            put(site.pack(n), n == "sub/empty.map" ? QByteArray() : n.toUtf8() + " new");
            QCOMPARE(::chmod(QFile::encodeName(site.pack(n)).constData(), mode_t(mode)), 0);
            const struct timespec old[2] = {{1000000000, 0}, {1000000000, 123456789}};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(site.pack(n)).constData(), old, 0), 0);
            if (replacing)
                put(site.installed(n), "old");
        }
        QCOMPARE(site.copy(), 0);
        QVERIFY2(ui->errors().isEmpty(), qPrintable(ui->errors().join('\n')));
        const mode_t mask = ::umask(0);
        ::umask(mask);
        for (const QString& n : names) {
            QCOMPARE(get(site.installed(n)), get(site.pack(n)));
            const struct stat st = statOf(site.installed(n));
            QCOMPARE(st.st_mode & 07777, mode_t(mode) & 0777 & ~mask);
            QCOMPARE(st.st_mtim.tv_sec, 1000000000);
            QCOMPARE(st.st_mtim.tv_nsec, 123456789);
        }
        QCOMPARE(partials(site.installed("")), QStringList{});
        QCOMPARE(partials(site.installed("sub")), QStringList{});
    }

    // The copying process is killed in the middle of a file, then the same copy runs again:
    // at no time does a file stand under its final name with other bytes than the pack's.
    // Each row: the way the files are written, on the temporary folder's file system or on
    // /dev/shm (tmpfs), and whether the file replaces an older one.
    void killedCopyLeavesNoFileUnderItsName_data() {
        QTest::addColumn<PartialWay>("way");
        QTest::addColumn<bool>("shm");
        QTest::addColumn<bool>("replacing");
        QTest::newRow("unnamed, a new file") << PartialWay::Best << false << false;
        QTest::newRow("unnamed, replacing an older file") << PartialWay::Best << false << true;
        QTest::newRow("partial name, a new file") << PartialWay::Named << false << false;
        QTest::newRow("partial name, replacing an older file")
            << PartialWay::Named << false << true;
        QTest::newRow("tmpfs, unnamed, a new file") << PartialWay::Best << true << false;
        QTest::newRow("tmpfs, partial name, replacing") << PartialWay::Named << true << true;
    }
    void killedCopyLeavesNoFileUnderItsName() {
        QFETCH(PartialWay, way);
        QFETCH(bool, shm);
        QFETCH(bool, replacing);
        if (shm && !QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            QSKIP("no /dev/shm here");
        Site site(QString(), shm ? QStringLiteral("/dev/shm") : QString());
        put(site.pack("big.bin"), bigContent());
        if (replacing)
            put(site.installed("big.bin"), "the older version");
        const testsupport::ChildResult child = testsupport::runChild(
            "shellCopyKilledMidCopy", 60000,
            {"QM_SITE=" + site.dir.path(), QStringLiteral("QM_WAY=%1").arg(int(way))});
        QCOMPARE(child.exitStatus, QProcess::CrashExit);
        if (replacing)
            QCOMPARE(get(site.installed("big.bin")), QByteArray("the older version"));
        else
            QVERIFY(!QFileInfo::exists(site.installed("big.bin")));
        // What the killed copy was writing: nothing that has a name, or a partial file cut
        // short.
        const QStringList left = partials(site.installed(""));
        QCOMPARE(left.size(), way == PartialWay::Named ? 1 : 0);
        if (way == PartialWay::Named)
            QVERIFY(QFileInfo(site.installed(left.first())).size() < bigContent().size());

        QCOMPARE(site.copy(), 0);
        QVERIFY(get(site.installed("big.bin")) == bigContent());
        QCOMPARE(partials(site.installed("")), QStringList{});
    }

    // A first install killed in the middle of a file leaves no folder under the pack's name,
    // only a partial folder beside it, whatever way files are written; the same copy run again
    // removes that and installs the whole pack.
    void killedFirstInstallLeavesNoFolderUnderItsName_data() {
        QTest::addColumn<PartialWay>("way");
        QTest::addColumn<bool>("shm");
        QTest::newRow("unnamed") << PartialWay::Best << false;
        QTest::newRow("partial name") << PartialWay::Named << false;
        QTest::newRow("tmpfs") << PartialWay::Best << true;
    }
    void killedFirstInstallLeavesNoFolderUnderItsName() {
        QFETCH(PartialWay, way);
        QFETCH(bool, shm);
        if (shm && !QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            QSKIP("no /dev/shm here");
        Site site(QString(), shm ? QStringLiteral("/dev/shm") : QString(), true);
        put(site.pack("a.map"), "a"); // copied before the big one
        put(site.pack("big.bin"), bigContent());
        const testsupport::ChildResult child = testsupport::runChild(
            "shellCopyKilledMidCopy", 60000,
            {"QM_SITE=" + site.dir.path(), QStringLiteral("QM_WAY=%1").arg(int(way))});
        QCOMPARE(child.exitStatus, QProcess::CrashExit);
        QVERIFY(!QFileInfo::exists(site.installed("")));
        QCOMPARE(partials(site.levelsBase).size(), 1);

        QCOMPARE(site.copy(), 0);
        QCOMPARE(get(site.installed("a.map")), QByteArray("a"));
        QVERIFY(get(site.installed("big.bin")) == bigContent());
        QCOMPARE(partials(site.levelsBase), QStringList{});
        QCOMPARE(partials(site.installed("")), QStringList{});
    }

    // A first install that ends early, by a failed item or the user's answer, leaves the folder
    // under its name with what was copied, each file whole, and no partial anywhere. The pack's
    // items are copied in the order of their names; "a.map" given again asks to replace it.
    void firstInstallEndingEarlyKeepsWhatWasCopied_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("copied");
        const QStringList all{"a.map", "b.map", "sub/c.map"};
        QTest::newRow("a named pipe in the pack")
            << "pipe" << int(platform::SHERR_ACCESS_DENIED) << QStringList{"a.map", "b.map"};
        QTest::newRow("Cancel to the replace question")
            << "cancel" << int(platform::SHERR_CANCELLED) << all;
        QTest::newRow("No to the replace question") << "no" << 0 << all;
    }
    void firstInstallEndingEarlyKeepsWhatWasCopied() {
        QFETCH(QString, end);
        QFETCH(int, result);
        QFETCH(QStringList, copied);
        Site site(QString(), QString(), true);
        for (const QString& n : QStringList{"a.map", "b.map", "sub/c.map"})
            put(site.pack(n), n.toUtf8());
        if (end == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(site.pack("b.pipe")).constData(), 0600), 0);
        ui->answers = {end == "no" ? platform::ShellUi::Answer::No
                                   : platform::ShellUi::Answer::Cancel};
        QCOMPARE(site.copy({"*.*", "a.map"}, platform::FOF_NOCONFIRMMKDIR), result);
        QStringList there;
        QDirIterator it(site.installed(""), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            there << QDir(site.installed("")).relativeFilePath(it.next());
        there.sort();
        QCOMPARE(there, copied);
        for (const QString& n : copied)
            QCOMPARE(get(site.installed(n)), n.toUtf8());
        QCOMPARE(partials(site.levelsBase), QStringList{});
    }

    // Another program makes the pack's folder while a first install fills its own: the copy
    // goes into that folder as into any folder that is there, keeping what it holds.
    void firstInstallMeetsAFolderMadeMeanwhile() {
        Site site(QString(), QString(), true);
        put(site.pack("a.map"), "a");
        put(site.pack("sub/b.map"), "b");
        ui->onFirstProgress = [&](const QString&) { put(site.installed("theirs.txt"), "theirs"); };
        QCOMPARE(site.copy(), 0);
        QVERIFY2(ui->errors().isEmpty(), qPrintable(ui->errors().join('\n')));
        QCOMPARE(get(site.installed("theirs.txt")), QByteArray("theirs"));
        QCOMPARE(get(site.installed("a.map")), QByteArray("a"));
        QCOMPARE(get(site.installed("sub/b.map")), QByteArray("b"));
        QCOMPARE(partials(site.levelsBase), QStringList{});
        QCOMPARE(partials(site.installed("")), QStringList{});
    }
};

QUILL_CHILD(shellCopyKilledMidCopy, killedMidCopy)
QUILL_TEST(ShellCopyTest)
#include "ShellCopyTest.moc"
