// Packs that are archives, installed and uninstalled through the file routines as a player's
// click does: each format installs what the folder it was made from installs, every hostile or
// damaged archive is refused with nothing written (not beside the levels folder, not in it),
// and an Esc or a kill during a large archive's install leaves nothing of a first install and
// every file whole in a replacement.
#include "support/TestRegistry.h"

#include "config/GEN_LevelsResolution.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "fileops/FILE_FileRoutines.h"
#include "platform/ArchiveTestKit.h"
#include "platform/ShellTestKit.h"
#include "platform/archive/PackSource.h"
#include "platform/gui/ShellWindows.h"
#include "platform/shell/FreeSpace.h"
#include "platform/shell/PartialFile.h"
#include "records/REC_Store.h"
#include "records/REC_Verify.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shelltest;
using archivetest::Entry;
using platform::archive::ArchiveFormat;
Q_DECLARE_METATYPE(QList<archivetest::Entry>)

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, '\0');
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// The collection's folder (app/), the levels folder (levels/) and a sentinel folder beside it.
struct Site {
    QTemporaryDir dir;
    QString path(const QString& rel) const { return dir.path() + u'/' + rel; }
    Site() {
        QDir().mkpath(path("app"));
        QDir().mkpath(path("levels"));
        put(path("sentinel/secret.txt"), "secret");
    }
    // Install (or uninstall) of the entry `package` as the click does it.
    void run(const QString& package, bool install) const {
        gsAppPath = path("app");
        gsFromToDirectory = gsAppPath + u'\\' + package;
        gsLevelsDirectory = path("levels") + u'\\' + package;
        GEN_EntryFolders folders;
        folders.program = platform::bindNativeFolder(gsAppPath);
        folders.levels = platform::bindNativeFolder(path("levels"));
        folders.package = package;
        if (install)
            FILE_CopyDirectory(gsFromToDirectory, gsLevelsDirectory, folders);
        else
            FILE_DeleteDirectory(gsLevelsDirectory, folders);
    }
    QStringList partials(const QString& rel) const {
        QStringList out;
        for (const QString& n : QDir(path(rel)).entryList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot))
            if (platform::shell::isPartialName(QFile::encodeName(n)))
                out << n;
        return out;
    }
};

// Names, kinds, bytes and permission bits of what lies beneath `root`.
QMap<QString, QByteArray> tree(const QString& root) {
    QMap<QString, QByteArray> out = snapshot(root);
    for (auto it = out.begin(); it != out.end(); ++it) {
        const QByteArray path = QFile::encodeName(root + u'/' + it.key());
        struct stat st {};
        ::lstat(path.constData(), &st);
        if (S_ISLNK(st.st_mode)) {
            char text[4096];
            const ssize_t n = ::readlink(path.constData(), text, sizeof text);
            it.value() = "link:" + QByteArray(text, n < 0 ? 0 : n);
        } else {
            it.value() += " mode:" + QByteArray::number(st.st_mode & 07777, 8);
        }
    }
    return out;
}

const QByteArray& bigContent() {
    static const QByteArray bytes = randomBytes(16 << 20, 11);
    return bytes;
}

// The child: installs the big archive while no file may grow beyond 4 MiB; the write past that
// limit kills the process on the spot, in the middle of the file.
int killedMidInstall() {
    std::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
    const rlimit limit{4 << 20, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    platform::setShellUi(nullptr);
    Site* site = nullptr;
    (void)site;
    const QString root = qEnvironmentVariable("QM_SITE");
    gsAppPath = root + "/app";
    GEN_EntryFolders folders;
    folders.program = platform::bindNativeFolder(gsAppPath);
    folders.levels = platform::bindNativeFolder(root + "/levels");
    folders.package = "Pack1";
    FILE_CopyDirectory(gsAppPath + "\\Pack1", root + "/levels\\Pack1", folders);
    return 0; // not reached: the archive is bigger than the limit
}

} // namespace

class ArchiveInstallTest : public QObject {
    Q_OBJECT
    std::unique_ptr<InstalledRecordingShellUi> ui;

private slots:
    void init() { ui = std::make_unique<InstalledRecordingShellUi>(); }
    void cleanup() {
        ui.reset();
        gsAppPath.clear();
        gsFromToDirectory.clear();
        gsLevelsDirectory.clear();
    }

    // Each format: the archive installs what its folder installs (names, bytes, permission
    // bits, empty folders, a link inside), and Uninstall leaves nothing.
    void formats_data() { archivetest::formatRows(); }
    void formats() {
        QFETCH(ArchiveFormat, format);
        Site site;
        const QByteArray random = randomBytes(300 * 1024, 5);
        put(site.path("app/Folder/Sub/run.sh"), "#!/bin/sh\n");
        put(site.path("app/Folder/data.bin"), random);
        put(site.path("app/Folder/empty.txt"), "");
        QDir().mkpath(site.path("app/Folder/Empty"));
        QVERIFY(QFile::link("../data.bin", site.path("app/Folder/Sub/again")));
        QFile::setPermissions(site.path("app/Folder/Sub/run.sh"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                  QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                  QFile::ExeOther);
        QFile::setPermissions(site.path("app/Folder/data.bin"),
                              QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(archivetest::write(
            site.path("app/Pack1" + archivetest::extensionOf(format)), format,
            {archivetest::folder("Sub/"), archivetest::file("Sub/run.sh", "#!/bin/sh\n", 0755),
             archivetest::file("data.bin", random, 0600), archivetest::file("empty.txt", "", 0644),
             archivetest::folder("Empty/", 0755),
             archivetest::linkEntry("Sub/again", "../data.bin")}));
        const auto outside = snapshot(site.path("sentinel"));
        site.run("Folder", true);
        site.run("Pack1", true);
        QVERIFY2(ui->errors().isEmpty(), qPrintable(ui->errors().join('\n')));
        QCOMPARE(tree(site.path("levels/Pack1")), tree(site.path("levels/Folder")));
        QCOMPARE(tree(site.path("levels/Pack1")).size(), 6);
        QCOMPARE(site.partials("levels"), QStringList());
        // Installed again over itself: the same.
        site.run("Pack1", true);
        QCOMPARE(tree(site.path("levels/Pack1")), tree(site.path("levels/Folder")));
        site.run("Pack1", false);
        QVERIFY(!QFileInfo::exists(site.path("levels/Pack1")));
        QCOMPARE(snapshot(site.path("sentinel")), outside);
        QVERIFY2(ui->errors().isEmpty(), qPrintable(ui->errors().join('\n')));
    }

    // One hostile or damaged archive per row, after a sound entry: the install is refused with
    // one message naming the archive and why, and nothing at all is written, beside the levels
    // folder (the sentinel) or in it.
    void hostile_data() {
        using namespace archivetest;
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("message");
        const auto tar = ArchiveFormat::Tar;
        Entry fifo{"pipe", Entry::Fifo, {}, 0644, {}, 0};
        Entry device{"null", Entry::Device, {}, 0644, {}, 0};
        QTest::newRow("..") << tar << QList<Entry>{file("../../sentinel/evil")}
                            << "climbs out of the pack's folder";
        QTest::newRow("absolute") << tar << QList<Entry>{file("{site}/sentinel/evil")}
                                  << "absolute path";
        QTest::newRow("backslashes climb")
            << tar << QList<Entry>{file("a\\..\\..\\..\\sentinel\\evil")} << "climbs out";
        QTest::newRow("drive letter")
            << ArchiveFormat::Zip << QList<Entry>{file("C:\\evil")} << "drive letter";
        QTest::newRow("link out, then through it")
            << tar << QList<Entry>{linkEntry("l", "../../sentinel"), file("l/evil")}
            << "lies outside the pack's folder";
        QTest::newRow("link inside, then through it")
            << tar << QList<Entry>{folder("d/"), linkEntry("l", "d"), file("l/evil")}
            << "file in one entry and a folder in another";
        QTest::newRow("hard link out")
            << tar << QList<Entry>{hardLink("h", "../../sentinel/secret.txt")} << "hard link";
        QTest::newRow("device") << tar << QList<Entry>{device} << "a device";
        QTest::newRow("fifo") << tar << QList<Entry>{fifo} << "a named pipe";
        QTest::newRow("set-user-id")
            << tar << QList<Entry>{file("run", "x", 04755)} << "set-user-id";
        QTest::newRow("a name Windows cannot hold")
            << ArchiveFormat::SevenZip << QList<Entry>{file("maps/aux.map")} << "device name";
        QTest::newRow("twice") << ArchiveFormat::Zip << QList<Entry>{file("a"), file("a")}
                               << "twice";
        QTest::newRow("file and folder")
            << ArchiveFormat::TarXz << QList<Entry>{file("a"), file("a/b")} << "file in one entry";
        QTest::newRow("bomb") << ArchiveFormat::TarZst
                              << QList<Entry>{{"zeros", Entry::File, {}, 0644, {}, 300 << 20}}
                              << "archive bomb";
        QTest::newRow("cut short") << ArchiveFormat::TarGz << QList<Entry>{} << "cannot be read";
    }
    void hostile() {
        QFETCH(ArchiveFormat, format);
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, message);
        Site site;
        for (Entry& e : entries)
            e.name.replace("{site}", QFile::encodeName(site.dir.path()));
        const QString archive = site.path("app/Pack1" + archivetest::extensionOf(format));
        QVERIFY(
            archivetest::write(archive, format,
                               QList<Entry>{archivetest::file("first.map", randomBytes(8192, 1))} +
                                   entries + QList<Entry>{archivetest::file("last.map")}));
        if (entries.isEmpty())
            QVERIFY(QFile::resize(archive, QFileInfo(archive).size() - 100));
        const auto before = snapshot(site.dir.path());
        site.run("Pack1", true);
        QCOMPARE(snapshot(site.dir.path()), before);
        QCOMPARE(ui->errors().size(), 1);
        QVERIFY2(ui->errors().first().contains(message), qPrintable(ui->errors().first()));
        QVERIFY2(ui->errors().first().contains("Pack1" + archivetest::extensionOf(format)),
                 qPrintable(ui->errors().first()));
    }

    // A file larger than the free space is refused before a byte of it is written, and nothing
    // of the first install is left.
    void fileLargerThanTheFreeSpace() {
        Site site;
        QVERIFY(archivetest::write(site.path("app/Pack1.zip"), ArchiveFormat::Zip,
                                   {archivetest::file("small.map", "s"),
                                    archivetest::file("big.map", randomBytes(64 * 1024, 9))}));
        platform::shell::setFreeSpaceFigure([](int) { return qint64(32 * 1024); });
        const auto before = snapshot(site.dir.path());
        site.run("Pack1", true);
        platform::shell::setFreeSpaceFigure({});
        QCOMPARE(snapshot(site.dir.path()), before);
        QCOMPARE(ui->errors().size(), 1);
        QVERIFY2(ui->errors().first().contains("not enough space on the disk"),
                 qPrintable(ui->errors().first()));
    }

    // A sparse file of the archive keeps its holes: its data alone takes room on the disk.
    void sparseFileKeepsItsHoles() {
        Site site;
        QByteArray bytes(64 << 20, '\0');
        const QByteArray data = randomBytes(4096, 3);
        bytes.replace(32 << 20, data.size(), data);
        bytes.replace(bytes.size() - data.size(), data.size(), data);
        Entry sparse = archivetest::file("sparse.bin", bytes);
        sparse.stretches = {{32 << 20, 4096}, {(64 << 20) - 4096, 4096}};
        QVERIFY(archivetest::write(site.path("app/Pack1.tar"), ArchiveFormat::Tar, {sparse}));
        QVERIFY(QFileInfo(site.path("app/Pack1.tar")).size() < (1 << 20));
        site.run("Pack1", true);
        QVERIFY2(ui->errors().isEmpty(), qPrintable(ui->errors().join('\n')));
        QVERIFY(get(site.path("levels/Pack1/sparse.bin")) == bytes);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(site.path("levels/Pack1/sparse.bin")).constData(), &st),
                 0);
        QVERIFY2(qint64(st.st_blocks) * 512 < (1 << 20), qPrintable(QString::number(st.st_blocks)));
    }

    // Verify compares an entry installed from an archive with the archive: as installed, then
    // each file missing, changed (bytes, a link's target) or extra, once each.
    void verifyComparesWithTheArchive() {
        Site site;
        QVERIFY(archivetest::write(site.path("app/Pack1.7z"), ArchiveFormat::SevenZip,
                                   {archivetest::file("a.map", "a"),
                                    archivetest::file("maps/b.map", randomBytes(70000, 2)),
                                    archivetest::file("maps/c.map", "c"),
                                    archivetest::linkEntry("l", "a.map"),
                                    archivetest::folder("empty/")}));
        site.run("Pack1", true);
        QVERIFY2(ui->errors().isEmpty(), qPrintable(ui->errors().join('\n')));
        const auto verdict = [&] {
            REC_Store store(site.path("levels"), true);
            QString why;
            auto archive = platform::archive::openPackSource(
                platform::bindNativeFolder(site.path("app")), "Pack1", why);
            const platform::shell::UniqueFd levels(
                ::open(QFile::encodeName(site.path("levels")).constData(), O_RDONLY | O_DIRECTORY));
            REC_Verdict v;
            REC_VerifyEntry(store, "Pack1", levels.get(), -1, v, archive.get());
            return REC_VerdictLines(v);
        };
        QCOMPARE(verdict(), QStringList());
        QFile::remove(site.path("levels/Pack1/maps/c.map"));
        QByteArray b = get(site.path("levels/Pack1/maps/b.map"));
        b[69999] = char(b[69999] ^ 1);
        put(site.path("levels/Pack1/maps/b.map"), b);
        QFile::remove(site.path("levels/Pack1/l"));
        QVERIFY(QFile::link("maps/b.map", site.path("levels/Pack1/l")));
        put(site.path("levels/Pack1/extra/x.map"), "x");
        QCOMPARE(verdict(), QStringList({"Pack1: changed maps/b.map", "Pack1: missing maps/c.map",
                                         "Pack1: changed l", "Pack1: extra extra/"}));
    }

    // A replacement stopped by a refused entry keeps every file whole: the ones written before
    // it are the archive's, the rest as they were; no partial file is left.
    void replacementStoppedKeepsEveryFileWhole() {
        Site site;
        put(site.path("app/Pack1/a.map"), "old a");
        put(site.path("app/Pack1/b.map"), "old b");
        site.run("Pack1", true);
        QDir(site.path("app/Pack1")).removeRecursively();
        QVERIFY(archivetest::write(site.path("app/Pack1.zip"), ArchiveFormat::Zip,
                                   {archivetest::file("a.map", "new a"),
                                    archivetest::file("../b.map", "evil"),
                                    archivetest::file("b.map", "new b")}));
        site.run("Pack1", true);
        QCOMPARE(ui->errors().size(), 1);
        QCOMPARE(get(site.path("levels/Pack1/a.map")), QByteArray("new a"));
        QCOMPARE(get(site.path("levels/Pack1/b.map")), QByteArray("old b"));
        QVERIFY(!QFileInfo::exists(site.path("levels/b.map")));
        QCOMPARE(site.partials("levels/Pack1"), QStringList());
    }

    // Esc in the shell's progress window during a large archive's install: a first install
    // leaves nothing; a replacement keeps every file whole.
    void escDuringALargeInstall_data() {
        QTest::addColumn<bool>("replacement");
        QTest::newRow("first install") << false;
        QTest::newRow("replacement") << true;
    }
    void escDuringALargeInstall() {
        QFETCH(bool, replacement);
        ui.reset();
        // The user presses Esc in the progress window as soon as it shows an entry.
        struct EscOnFirstEntry : ShellWindows {
            bool pressed = false;
            bool updateProgress(const QString& item, int permille) override {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (!pressed && !item.isEmpty() && w->isVisible() &&
                        w->windowTitle() == QStringLiteral("Copying...")) {
                        QTest::keyClick(w, Qt::Key_Escape);
                        pressed = true;
                    }
                return ShellWindows::updateProgress(item, permille);
            }
        } windows;
        platform::setShellUi(&windows);
        ShellWindows::setProgressDelay(0);
        Site site;
        QList<Entry> entries;
        for (int k = 0; k < 64; ++k)
            entries << archivetest::file(QByteArray("f") +
                                             QByteArray::number(k).rightJustified(2, '0'),
                                         randomBytes(1 << 20, k));
        QVERIFY(archivetest::write(site.path("app/Pack1.tar"), ArchiveFormat::Tar, entries));
        if (replacement) {
            put(site.path("levels/Pack1/f00"), "old");
            put(site.path("levels/Pack1/f63"), "old");
        }
        const auto before = snapshot(site.dir.path(), {"app"});
        site.run("Pack1", true);
        platform::setShellUi(nullptr);
        ShellWindows::setProgressDelay(500);
        QVERIFY(windows.pressed);
        QCOMPARE(site.partials("levels"), QStringList());
        if (replacement)
            QCOMPARE(site.partials("levels/Pack1"), QStringList());
        // Nothing of a first install; the files of a replacement as they were, each whole.
        QCOMPARE(snapshot(site.dir.path(), {"app"}), before);
    }

    // A first install killed in the middle of a file leaves no folder under the pack's name;
    // the same install run again installs the whole pack and leaves no partial behind.
    void killedFirstInstallLeavesNothing() {
        Site site;
        QVERIFY(archivetest::write(
            site.path("app/Pack1.tar.zst"), ArchiveFormat::TarZst,
            {archivetest::file("a.map", "a"), archivetest::file("big.bin", bigContent())}));
        const testsupport::ChildResult child = testsupport::runChild(
            "archiveInstallKilledMidFile", 60000, {"QM_SITE=" + site.dir.path()});
        QCOMPARE(child.exitStatus, QProcess::CrashExit);
        QVERIFY(!QFileInfo::exists(site.path("levels/Pack1")));
        site.run("Pack1", true);
        QVERIFY2(ui->errors().isEmpty(), qPrintable(ui->errors().join('\n')));
        QCOMPARE(get(site.path("levels/Pack1/a.map")), QByteArray("a"));
        QVERIFY(get(site.path("levels/Pack1/big.bin")) == bigContent());
        QCOMPARE(site.partials("levels"), QStringList());
    }
};

QUILL_CHILD(archiveInstallKilledMidFile, killedMidInstall)
QUILL_TEST(ArchiveInstallTest)
#include "ArchiveInstallTest.moc"
