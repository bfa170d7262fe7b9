// The engine's walk through deep and large trees: a tree thousands of folders deep is copied and
// deleted whole under a desktop session's open-file limit, a tree whose paths grow longer than
// Windows allows is reported, never a crash, a copy larger than the target's free space is
// refused before anything is written, and sizes near the 64-bit limit add up without overflow.
#include "support/TestRegistry.h"

#include "platform/ShellTestKit.h"
#include "platform/shell/BoundFolder.h"
#include "platform/shell/FileOperationScope.h"
#include "platform/shell/FreeSpace.h"
#include "platform/shell/Walk.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shelltest;
using platform::FO_COPY;
using platform::FO_DELETE;

namespace {

// A chain of `depth` folders named `name` beneath `root`, with a file at its bottom; made one
// folder at a time through descriptors (its path is longer than the system takes at once).
bool makeChain(const QString& root, int depth, const QByteArray& name) {
    QDir().mkpath(root);
    int dir = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < depth && dir >= 0; ++i) {
        const int next = ::mkdirat(dir, name.constData(), 0755) == 0
                             ? ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        ::close(dir);
        dir = next;
    }
    if (dir < 0)
        return false;
    const int file = ::openat(dir, "bottom.map", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const bool written = file >= 0 && ::write(file, "bottom", 6) == 6;
    ::close(file);
    ::close(dir);
    return written;
}

// How deep the chain of folders `name` beneath `root` goes, and what its bottom file holds.
std::pair<int, QByteArray> readChain(const QString& root, const QByteArray& name) {
    int depth = 0;
    int dir = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int next; dir >= 0 && (next = ::openat(dir, name.constData(),
                                                O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0;
         ++depth) {
        ::close(dir);
        dir = next;
    }
    QByteArray bottom(16, '\0');
    const int file = dir >= 0 ? ::openat(dir, "bottom.map", O_RDONLY | O_CLOEXEC) : -1;
    const ssize_t n = file >= 0 ? ::read(file, bottom.data(), bottom.size()) : -1;
    bottom.truncate(n < 0 ? 0 : n);
    ::close(file);
    ::close(dir);
    return {depth, bottom};
}

// The site: the pack Pack beside the program folder app, its folder in levels.
struct Site {
    QTemporaryDir dir;
    QString p(const QString& rel) const { return dir.path() + QLatin1Char('/') + rel; }
    ~Site() {
        // Deeper than a path can name: removed by the system's own tool.
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir.path()});
    }
};

int32_t runInScope(const QString& site, int func) {
    const platform::FileOperationScope scope(
        {platform::bindNativeFolder(site + "/app"), "Pack"},
        {platform::bindNativeFolder(site + "/levels"), "Pack"});
    Op op;
    return func == int(FO_COPY)
               ? op.run(FO_COPY, {site + "/app\\Pack\\*.*"}, {site + "/levels\\Pack"}, kDefaults)
               : op.run(FO_DELETE, {site + "/levels\\Pack"}, {}, kDefaults);
}

// In a child process with the open-file limit a desktop session gives a program: the operation
// that QUILL_WALK_FUNC names on the site QUILL_WALK_SITE; exit 0 when it succeeded without an
// error window.
int underFileLimit() {
    const rlimit limit{1024, 1024};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 3;
    RecordingShellUi ui;
    platform::setShellUi(&ui);
    const int32_t result = runInScope(qEnvironmentVariable("QUILL_WALK_SITE"),
                                      qEnvironmentVariableIntValue("QUILL_WALK_FUNC"));
    platform::setShellUi(nullptr);
    std::fprintf(stderr, "result %d %s\n", result, qPrintable(ui.errors().join('\n')));
    return result == 0 && ui.errors().isEmpty() ? 0 : 1;
}

} // namespace

QUILL_CHILD(walkUnderFileLimit, underFileLimit)

class ShellWalkTest : public QObject {
    Q_OBJECT
    std::unique_ptr<InstalledRecordingShellUi> ui;

private slots:
    void init() { ui = std::make_unique<InstalledRecordingShellUi>(); }
    void cleanup() {
        platform::shell::setFreeSpaceFigure({});
        ui.reset();
    }

    void deepTreeUnderTheFileLimit_data() {
        QTest::addColumn<int>("func");
        QTest::newRow("install") << int(FO_COPY);
        QTest::newRow("uninstall") << int(FO_DELETE);
    }
    void deepTreeUnderTheFileLimit() {
        QFETCH(int, func);
        constexpr int kDepth = 3000;
        Site site;
        QVERIFY(makeChain(site.p(func == int(FO_COPY) ? "app/Pack" : "levels/Pack"), kDepth, "d"));
        QDir().mkpath(site.p("levels"));
        const testsupport::ChildResult run = testsupport::runChild(
            "walkUnderFileLimit", 120000,
            {"QUILL_WALK_SITE=" + site.dir.path(), "QUILL_WALK_FUNC=" + QString::number(func)});
        QVERIFY2(run.exitStatus == QProcess::NormalExit && run.exitCode == 0,
                 qPrintable(run.output));
        if (func == int(FO_COPY))
            QCOMPARE(readChain(site.p("levels/Pack"), "d"),
                     std::make_pair(kDepth, QByteArray("bottom")));
        else
            QVERIFY(!QFileInfo::exists(site.p("levels/Pack")));
    }

    // The walk's chain of folders 1,200 deep (past two anchors) holds at most its bound open;
    // coming back up, it opens the closed ones again by name and takes a folder only if it is the
    // one it left.
    void chainOpensAgainOnlyTheSameFolder_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("error"); // 0: the folder is opened again
        QTest::newRow("unchanged") << "" << 0;
        QTest::newRow("another folder in its place") << "folder" << ESTALE;
        QTest::newRow("a link in its place") << "link" << ELOOP;
    }
    void chainOpensAgainOnlyTheSameFolder() {
        QFETCH(QString, change);
        QFETCH(int, error);
        using platform::shell::FolderChain;
        Site site;
        constexpr int kDepth = 1200;
        QVERIFY(makeChain(site.p("tree"), kDepth, "d"));
        const platform::shell::UniqueFd base(
            ::open(QFile::encodeName(site.p("tree")).constData(), O_RDONLY | O_DIRECTORY));
        FolderChain chain(base.get(), site.p("tree"));
        for (int i = 0; i < kDepth; ++i) {
            const int fd = platform::shell::openFolderAt(chain.current(), "d");
            QVERIFY(fd >= 0);
            chain.enter(platform::shell::UniqueFd(fd), "d");
            QVERIFY(chain.openCount() <= platform::shell::kMostHeld);
        }
        const QString sixth = site.p("tree/d/d/d/d/d/d");
        struct ::stat before {};
        QCOMPARE(::stat(QFile::encodeName(sixth).constData(), &before), 0);
        if (!change.isEmpty()) {
            QVERIFY(QDir().rename(sixth, site.p("tree/d/d/d/d/d/aside")));
            QVERIFY(change == "folder" ? QDir().mkdir(sixth)
                                       : QFile::link(site.p("tree/d/d/d/d/d/aside"), sixth));
        }
        // Unchanged, every level on the way up is opened again; a change at the sixth shows there.
        while (chain.depth() > 6) {
            chain.leave();
            QVERIFY(!change.isEmpty() || chain.current() >= 0);
            QVERIFY(chain.openCount() <= platform::shell::kMostHeld);
        }
        QCOMPARE(chain.path(), sixth);
        const int fd = chain.current();
        if (error != 0) {
            QCOMPARE(fd, -1);
            QCOMPARE(errno, error);
            return;
        }
        struct ::stat now {};
        QVERIFY(fd >= 0 && ::fstat(fd, &now) == 0);
        QVERIFY(now.st_ino == before.st_ino && now.st_dev == before.st_dev);
    }

    // Folders of 200-character names: past 160 levels a path is longer than 32,767 characters.
    void treeTooDeepIsReported_data() {
        QTest::addColumn<int>("func");
        QTest::newRow("install: refused before anything is copied") << int(FO_COPY);
        QTest::newRow("uninstall") << int(FO_DELETE);
    }
    void treeTooDeepIsReported() {
        QFETCH(int, func);
        const QByteArray name(200, 'n');
        Site site;
        QVERIFY(makeChain(site.p(func == int(FO_COPY) ? "app/Pack" : "levels/Pack"), 170, name));
        QDir().mkpath(site.p("levels"));
        QVERIFY(runInScope(site.dir.path(), func) == platform::SHERR_PATH_TOO_DEEP);
        QCOMPARE(ui->errors().size(), 1);
        // The copy names the pack's item it measured, the delete the entry's folder.
        const QString item = func == int(FO_COPY) ? "copy " + QString(name) : "delete Pack";
        QVERIFY2(
            ui->errors().first().contains("Cannot " + item + ": Its folders are nested too deep") &&
                ui->errors().first().contains("32,767 characters"),
            qPrintable(ui->errors().first()));
        if (func == int(FO_COPY))
            QVERIFY(!QFileInfo::exists(site.p("levels/Pack")));
    }

    // The free space is the figure the engine's hook gives; the pack holds 3 KiB of data and an
    // empty file.
    void copyMustFitTheFreeSpace_data() {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<bool>("done");
        QTest::newRow("room to spare") << qint64(1) << true; // in MiB below
        QTest::newRow("room for exactly the pack") << qint64(-1) << true;
        QTest::newRow("one byte short") << qint64(-2) << false;
        QTest::newRow("a full disk") << qint64(0) << false;
    }
    void copyMustFitTheFreeSpace() {
        QFETCH(qint64, free);
        QFETCH(bool, done);
        Site site;
        put(site.p("app/Pack/a.map"), QByteArray(1024, 'a'));
        put(site.p("app/Pack/sub/b.map"), QByteArray(2048, 'b'));
        put(site.p("app/Pack/sub/empty.map"), QByteArray());
        QDir().mkpath(site.p("levels"));
        // What the files take on this disk: their allocated blocks, never more than their sizes.
        qint64 need = 0;
        for (const char* f : {"app/Pack/a.map", "app/Pack/sub/b.map"}) {
            struct ::stat st {};
            QCOMPARE(::stat(QFile::encodeName(site.p(f)).constData(), &st), 0);
            need += qMin<qint64>(st.st_size, qint64(st.st_blocks) * 512);
        }
        const qint64 figure = free == 1 ? 1 << 20 : free == -1 ? need : free == -2 ? need - 1 : 0;
        platform::shell::setFreeSpaceFigure([figure](int) { return figure; });
        const int32_t result = runInScope(site.dir.path(), FO_COPY);
        if (done) {
            QCOMPARE(result, 0);
            QCOMPARE(get(site.p("levels/Pack/sub/b.map")), QByteArray(2048, 'b'));
        } else {
            QCOMPARE(result, platform::SHERR_DISK_FULL);
            QCOMPARE(ui->errors().size(), 1);
            QVERIFY2(ui->errors().first().contains(
                         "Cannot copy Pack: There is not enough space on the disk. The copy "
                         "needs " +
                         QLocale::c().formattedDataSize(need, 1) + ", and " +
                         QLocale::c().formattedDataSize(figure, 1) + " is free."),
                     qPrintable(ui->errors().first()));
            QVERIFY(!QFileInfo::exists(site.p("levels/Pack")));
        }
    }

    // A copy over an installed entry: each new file is written beside its old one and renamed
    // over it, so what the replaced files take comes back as the copy goes, all but the one file
    // being written. Files of 64 KiB; each row: how many new files, how many installed ones and
    // of what size, what else holds the installed files, the flags, the free space in units of
    // 64 KiB, and whether the copy goes ahead.
    void replacementCountsWhatItGivesBack_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("installedKiB"); // each installed file's size; 0: none installed
        QTest::addColumn<bool>("linkedElsewhere");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("freeUnits");
        QTest::addColumn<bool>("done");
        const int none = 0;
        const int rename = platform::FOF_RENAMEONCOLLISION;
        QTest::newRow("twelve over the same twelve, room for eight")
            << 12 << 64 << false << none << 8 << true;
        QTest::newRow("twelve new ones, room for eight") << 12 << 0 << false << none << 8 << false;
        QTest::newRow("one over one of its size, room for none beside it")
            << 1 << 64 << false << none << 0 << false;
        QTest::newRow("twelve over twelve of half the size, room for seven")
            << 12 << 32 << false << none << 7 << true;
        QTest::newRow("twelve over twelve of half the size, room for six")
            << 12 << 32 << false << none << 6 << false;
        QTest::newRow("installed files another name also holds give nothing back")
            << 12 << 64 << true << none << 8 << false;
        QTest::newRow("new names on collision replace nothing")
            << 12 << 64 << false << rename << 8 << false;
    }
    void replacementCountsWhatItGivesBack() {
        QFETCH(int, files);
        QFETCH(int, installedKiB);
        QFETCH(bool, linkedElsewhere);
        QFETCH(int, flags);
        QFETCH(int, freeUnits);
        QFETCH(bool, done);
        Site site;
        // Files of random bytes, so that no file system keeps them in less room than their size.
        const auto bytes = [](int kib, char seed) {
            QByteArray b(kib * 1024, Qt::Uninitialized);
            for (qsizetype i = 0; i < b.size(); ++i)
                b[i] = char((i * 131 + seed * 7) ^ (i >> 7));
            return b;
        };
        for (int k = 0; k < files; ++k) {
            const QString name = QStringLiteral("/Pack/f%1.map").arg(k);
            put(site.p("app") + name, bytes(64, 'n'));
            if (installedKiB > 0)
                put(site.p("levels") + name, bytes(installedKiB, 'o'));
            if (linkedElsewhere)
                QVERIFY(::link(QFile::encodeName(site.p("levels") + name).constData(),
                               QFile::encodeName(site.p("levels") + name + ".kept").constData()) ==
                        0);
        }
        QDir().mkpath(site.p("levels/Pack"));
        const qint64 figure = qint64(freeUnits) * 64 * 1024;
        platform::shell::setFreeSpaceFigure([figure](int) { return figure; });
        const platform::FileOperationScope scope(
            {platform::bindNativeFolder(site.p("app")), "Pack"},
            {platform::bindNativeFolder(site.p("levels")), "Pack"});
        Op op;
        const int32_t result = op.run(FO_COPY, {site.p("app") + "\\Pack\\*.*"},
                                      {site.p("levels") + "\\Pack"}, kDefaults | flags);
        if (done) {
            QCOMPARE(result, 0);
            QCOMPARE(get(site.p("levels/Pack/f0.map")), bytes(64, 'n'));
        } else {
            QCOMPARE(result, platform::SHERR_DISK_FULL);
            QVERIFY(!QFileInfo::exists(site.p("levels/Pack/f0 - Copy.map")));
            if (installedKiB > 0)
                QCOMPARE(get(site.p("levels/Pack/f0.map")), bytes(installedKiB, 'o'));
        }
    }

    // Two sparse files of 2^62 bytes each (nothing on disk): their sizes add up past 64 bits.
    // The copy needs no room for their holes; the user cancels at the first progress report.
    void hugeSparseFilesAddUpWithoutOverflow() {
        QTemporaryDir shm(QStringLiteral("/dev/shm/quillmere-walk-XXXXXX"));
        if (!shm.isValid())
            QSKIP("no tmpfs at /dev/shm for files of 2^62 bytes");
        for (const char* name : {"a.bin", "b.bin"}) {
            QDir().mkpath(shm.path() + "/app/Pack");
            QFile f(shm.path() + "/app/Pack/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (!f.resize(qint64(1) << 62))
                QSKIP("the file system takes no file of 2^62 bytes");
        }
        QDir().mkpath(shm.path() + "/levels");
        platform::shell::setFreeSpaceFigure([](int) { return qint64(1) << 20; });
        ui->cancelAfterUpdates = 0;
        QCOMPARE(runInScope(shm.path(), FO_COPY), platform::SHERR_CANCELLED);
        QVERIFY2(ui->errors().isEmpty(), qPrintable(ui->errors().join('\n')));
    }
};

QUILL_TEST(ShellWalkTest)
#include "ShellWalkTest.moc"
