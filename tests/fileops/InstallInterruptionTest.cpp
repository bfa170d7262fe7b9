// An Install or an Uninstall interrupted as a player meets it: Esc in the progress window, an
// error from the disk, a file system that fills while the copy runs, a pack file that cannot be
// read, and the program killed in the middle of the copy and once it is through (before its record
// is written); each for a first install, a replacement
// and an uninstall. Each interrupted click runs in a process of its own (as an unprivileged user
// when the suite runs as root, so that permissions count); this process then looks at what stands
// in the levels folder and what the entry's mark says, and a second process runs the next Install
// (or Uninstall), which must leave the exact pack (or nothing) and no partial folder.
#include "support/ChildProgram.h"
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"
#include "ui/InstallFixture.h"

#include "platform/gui/ShellWindows.h"
#include "platform/shell/Descriptor.h"
#include "records/REC_Mark.h"
#include "records/REC_Store.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using installfixture::entry;
using installfixture::snapshot;

namespace {

const QByteArray kOldBig = QByteArray(1 << 20, 'o');
const QByteArray kNewBig = QByteArray(4 << 20, 'n'); // copied in several pieces
constexpr rlim_t kFileSizeLimit = 2 << 20;

// The installation at a folder this process names (it outlives a killed child).
struct Place {
    QString root;
    QString app() const { return root + QStringLiteral("/app"); }
    QString prefix() const { return root + QStringLiteral("/prefix"); }
    QString game() const { return prefix() + QStringLiteral("/drive_c/Games/Example"); }
    QString levels() const { return game() + QStringLiteral("/Levels"); }
    QString state() const { return root + QStringLiteral("/state"); }

    void setUp() const {
        QDir().mkpath(levels());
        writeFile(app() + QStringLiteral("/Quillmere.INI"),
                  "[RegPath]\r\n" + installfixture::Site::standardConfig());
        writeFile(app() + QStringLiteral("/inputdat.txt"), QByteArray());
        QImage cover(4, 4, QImage::Format_RGB32);
        cover.fill(Qt::gray);
        cover.save(app() + QStringLiteral("/cover.bmp"), "BMP");
        writeFile(prefix() + QStringLiteral("/system.reg"),
                  installfixture::systemReg("\"Path\"=\"C:\\\\Games\\\\Example\""));
        qputenv("WINEPREFIX", QFile::encodeName(prefix()));
        qputenv("XDG_STATE_HOME", QFile::encodeName(state()));
        gsAppPath = app();
    }
    void writePack(bool fresh) const {
        writeFile(app() + QStringLiteral("/Pack1/big.bin"), fresh ? kNewBig : kOldBig);
        writeFile(app() + QStringLiteral("/Pack1/z.map"), fresh ? "new z" : "old z");
        if (fresh)
            writeFile(app() + QStringLiteral("/Pack1/maps/added.map"), "added");
    }
};

// The program's shell windows, with a hook on the first progress report of a named file.
class HookedWindows : public platform::ShellUi {
public:
    explicit HookedWindows(platform::ShellUi* real) : mReal(real) {}
    QString at;
    bool atTheEnd = false; // the hook runs as the progress window closes, not on a report
    std::function<void()> hook;

    void beginProgress(const QString& title, bool simple) override {
        mReal->beginProgress(title, simple);
    }
    bool updateProgress(const QString& item, int permille) override {
        const bool go = mReal->updateProgress(item, permille);
        if (hook && !atTheEnd && item.endsWith(at)) {
            const auto run = std::exchange(hook, nullptr);
            run();
        }
        return go && mReal->keepGoing();
    }
    bool keepGoing() override { return mReal->keepGoing(); }
    void endProgress() override {
        mReal->endProgress();
        if (hook && atTheEnd)
            std::exchange(hook, nullptr)();
    }
    Answer ask(const QString& title, const QString& text, bool toAll) override {
        return mReal->ask(title, text, toAll);
    }
    void showError(const QString& title, const QString& text) override {
        mReal->showError(title, text);
    }

private:
    platform::ShellUi* mReal;
};

void pressEscInTheProgressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ShellProgressWindow") && w->isVisible())
            QTest::keyClick(w, Qt::Key_Escape);
}

void dropPrivileges() {
    if (geteuid() != 0)
        return;
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
        setresuid(65534, 65534, 65534) != 0)
        qFatal("cannot run as an unprivileged user");
}

void click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// ---- inside the child process ------------------------------------------------------------

// QUILL_ROOT: the installation; QUILL_STAGE: first, replace or uninstall; QUILL_FAULT: the
// interruption ("" for the next, sound click); QUILL_NEXT: install or uninstall.
int interruptedClick() {
    dropPrivileges();
    const Place place{qEnvironmentVariable("QUILL_ROOT")};
    const QString stage = qEnvironmentVariable("QUILL_STAGE");
    const QString fault = qEnvironmentVariable("QUILL_FAULT");
    place.setUp();
    SHELL_InstallWindows();
    HookedWindows ui(platform::shellUi());
    platform::setShellUi(&ui);
    ShellWindows::setProgressDelay(0);
    frmMainForm* form = installfixture::Site::showList({entry("Faulty", "Pack1", "D")});
    for (int k = 0; k < 4; ++k)
        answerClick(QStringLiteral("OK"));

    if (fault.isEmpty()) {
        const bool install = qEnvironmentVariable("QUILL_NEXT") == QLatin1String("install");
        click(install ? form->cmdInstall : form->cmdUninstall);
        for (const SeenModal& m : seenModals())
            std::fprintf(stderr, "window [%s] %s\n", qPrintable(m.title), qPrintable(m.text));
        return seenModals().empty() ? 0 : 1;
    }
    if (stage != QLatin1String("first")) {
        place.writePack(false);
        click(form->cmdInstall);
        if (!seenModals().empty())
            return 2;
    }
    place.writePack(true);
    // A delete is stopped at its first report, a copy in the middle of a file.
    ui.at = stage == QLatin1String("uninstall") ? QString() : QStringLiteral("big.bin");
    ui.atTheEnd = fault == QLatin1String("kill at the end");
    if (fault == QLatin1String("esc"))
        ui.hook = pressEscInTheProgressWindow;
    if (fault.startsWith(QLatin1String("kill")))
        ui.hook = [] { ::kill(::getpid(), SIGKILL); };
    if (fault == QLatin1String("disk error")) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kFileSizeLimit, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (fault == QLatin1String("full")) {
        // Another program fills the file system while the copy runs.
        ui.hook = [place] {
            QFile filler(place.levels() + QStringLiteral("/filler"));
            if (filler.open(QIODevice::WriteOnly))
                while (filler.write(QByteArray(64 << 10, 'f')) > 0) {
                }
        };
    }
    if (fault == QLatin1String("unreadable")) {
        const QString z = place.app() + QStringLiteral("/Pack1/z.map");
        ui.at = QStringLiteral("big.bin");
        ui.hook = [z] { QFile::setPermissions(z, QFileDevice::Permissions()); };
    }
    click(stage == QLatin1String("uninstall") ? form->cmdUninstall : form->cmdInstall);
    return 0;
}

QUILL_CHILD(interruptedClick, [] { return interruptedClick(); })

// An All In List Install of three entries, killed in the middle of the second one's copy
// (QUILL_FAULT=kill), or the sound click after it.
int killedInTheList() {
    dropPrivileges();
    const Place place{qEnvironmentVariable("QUILL_ROOT")};
    place.setUp();
    for (const char* name : {"Pack1", "Pack3"})
        writeFile(place.app() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/a.map"),
                  name);
    writeFile(place.app() + QStringLiteral("/Pack2/big.bin"), kNewBig);
    writeFile(place.app() + QStringLiteral("/Pack2/z.map"), "z");
    SHELL_InstallWindows();
    HookedWindows ui(platform::shellUi());
    platform::setShellUi(&ui);
    ShellWindows::setProgressDelay(0);
    frmMainForm* form = installfixture::Site::showList(
        {entry("One", "Pack1", "D"), entry("Two", "Pack2", "D"), entry("Three", "Pack3", "D")});
    form->chkAllInList->setChecked(true);
    if (qEnvironmentVariable("QUILL_FAULT") == QLatin1String("kill")) {
        ui.at = QStringLiteral("big.bin");
        ui.hook = [] { ::kill(::getpid(), SIGKILL); };
    }
    click(form->cmdInstall);
    for (const SeenModal& m : seenModals())
        std::fprintf(stderr, "window [%s] %s\n", qPrintable(m.title), qPrintable(m.text));
    return seenModals().empty() ? 0 : 1;
}

QUILL_CHILD(killedInTheList, [] { return killedInTheList(); })

QStringList partialsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".partial-copy-*")},
                                  QDir::AllEntries | QDir::Hidden | QDir::System);
}

REC_MarkState markOf(const Place& place, const QString& package = QStringLiteral("Pack1")) {
    qputenv("XDG_STATE_HOME", QFile::encodeName(place.state()));
    const platform::shell::UniqueFd levels(
        ::open(QFile::encodeName(place.levels()).constData(), O_RDONLY | O_DIRECTORY));
    REC_Store store(place.levels(), true);
    return REC_WorkOutMark(store, package, levels.get(), -1);
}

} // namespace

class InstallInterruptionTest : public QObject {
    Q_OBJECT
private slots:
    void interrupted_data() {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("next"); // the click after it
        for (const char* stage : {"first", "replace"})
            for (const char* fault :
                 {"esc", "disk error", "full", "unreadable", "kill early", "kill at the end"})
                QTest::addRow("%s, %s", stage, fault) << stage << fault << "install";
        QTest::newRow("first, kill early, then Uninstall") << "first"
                                                           << "kill early"
                                                           << "uninstall";
        QTest::newRow("uninstall, esc") << "uninstall"
                                        << "esc"
                                        << "uninstall";
        QTest::newRow("uninstall, kill early") << "uninstall"
                                               << "kill early"
                                               << "uninstall";
        QTest::newRow("uninstall, esc, then Install") << "uninstall"
                                                      << "esc"
                                                      << "install";
    }

    void interrupted() {
        QFETCH(QString, stage);
        QFETCH(QString, fault);
        QFETCH(QString, next);
        QTemporaryDir work;
        QCOMPARE(::chmod(QFile::encodeName(work.path()).constData(), 0777), 0);
        const Place place{work.path()};
        bool mounted = false;
        if (fault == QLatin1String("full")) {
            // A small file system of its own for the levels folder (mounting needs root).
            QVERIFY(QDir().mkpath(place.levels()));
            for (QString folder = place.game(); folder.size() > place.root.size();
                 folder = QFileInfo(folder).path())
                QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
            mounted = ::mount("tmpfs", QFile::encodeName(place.levels()).constData(), "tmpfs", 0,
                              "size=6m,mode=0777") == 0;
            if (!mounted)
                QSKIP("a tmpfs cannot be mounted here");
        }
        const auto unmount = qScopeGuard([&] {
            if (mounted)
                ::umount2(QFile::encodeName(place.levels()).constData(), MNT_DETACH);
        });
        const QStringList env{QStringLiteral("QUILL_ROOT=") + place.root,
                              QStringLiteral("QUILL_STAGE=") + stage};
        const ChildResult r = runChild(QStringLiteral("interruptedClick"), 60000,
                                       env + QStringList{QStringLiteral("QUILL_FAULT=") + fault});
        const bool killed = fault.startsWith(QLatin1String("kill"));
        if (killed)
            QVERIFY2(r.exitStatus == QProcess::CrashExit, qPrintable(r.output));
        else
            QVERIFY2(r.exitStatus == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.output));
        QFile::remove(place.levels() + QStringLiteral("/filler"));

        // What stands after the interruption, and what the mark says of it.
        const QString installed = place.levels() + QStringLiteral("/Pack1");
        const REC_MarkState mark = markOf(place);
        const bool copied = fault == QLatin1String("kill at the end");
        if (stage == QLatin1String("first") && copied) {
            // Killed once the copy was through: the pack whole (under its name or the partial
            // one), and the record not yet saying so.
            QCOMPARE(partialsIn(place.levels()).size() + int(QFileInfo::exists(installed)), 1);
            QCOMPARE(mark, REC_MarkState::Incomplete);
        } else if (stage == QLatin1String("first")) {
            QVERIFY2(!QFileInfo::exists(installed), qPrintable(r.output));
            QCOMPARE(partialsIn(place.levels()).size(), killed ? 1 : 0);
            QCOMPARE(mark, killed ? REC_MarkState::Incomplete : REC_MarkState::None);
        } else {
            QVERIFY(QFileInfo(installed).isDir());
            QVERIFY(partialsIn(place.levels()).isEmpty());
            QCOMPARE(mark, REC_MarkState::Incomplete);
            // Every file stands whole: its old bytes or its new ones.
            const auto now = snapshot(installed);
            for (auto it = now.begin(); it != now.end(); ++it) {
                const QByteArray source =
                    readFile(place.app() + QStringLiteral("/Pack1/") + it.key());
                if (!it.key().endsWith(QLatin1Char('/')))
                    QVERIFY2(it.value() == source ||
                                 (it.key() == QLatin1String("big.bin") && it.value() == kOldBig) ||
                                 (it.key() == QLatin1String("z.map") && it.value() == "old z"),
                             qPrintable(it.key()));
            }
        }

        // The next click leaves the exact pack, or nothing.
        QFile::setPermissions(place.app() + QStringLiteral("/Pack1/z.map"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        const ChildResult after = runChild(QStringLiteral("interruptedClick"), 60000,
                                           env + QStringList{QStringLiteral("QUILL_NEXT=") + next});
        QVERIFY2(after.exitStatus == QProcess::NormalExit && after.exitCode == 0,
                 qPrintable(after.output));
        QVERIFY(partialsIn(place.levels()).isEmpty());
        if (next == QLatin1String("install")) {
            QCOMPARE(snapshot(installed), snapshot(place.app() + QStringLiteral("/Pack1")));
            QCOMPARE(markOf(place), REC_MarkState::Installed);
        } else {
            QVERIFY(!QFileInfo::exists(installed));
            QCOMPARE(markOf(place), REC_MarkState::None);
            QVERIFY(!REC_Store(place.levels(), true).state(QStringLiteral("Pack1")));
        }
    }

    // Killed within a click over the whole list: the entry installed before stays recorded as
    // installed, the one whose copy had begun is incomplete with its partial folder provably its
    // own (the next Install takes it away), the one not reached has no record; the next click
    // installs all three exactly and leaves the records with nothing beside them.
    void killedWithinAClickOverTheList() {
        QTemporaryDir work;
        QCOMPARE(::chmod(QFile::encodeName(work.path()).constData(), 0777), 0);
        const Place place{work.path()};
        const QStringList env{QStringLiteral("QUILL_ROOT=") + place.root};
        const ChildResult r = runChild(QStringLiteral("killedInTheList"), 60000,
                                       env + QStringList{QStringLiteral("QUILL_FAULT=kill")});
        QVERIFY2(r.exitStatus == QProcess::CrashExit, qPrintable(r.output));
        QCOMPARE(snapshot(place.levels() + QStringLiteral("/Pack1")),
                 snapshot(place.app() + QStringLiteral("/Pack1")));
        QCOMPARE(markOf(place, QStringLiteral("Pack1")), REC_MarkState::Installed);
        QCOMPARE(markOf(place, QStringLiteral("Pack2")), REC_MarkState::Incomplete);
        QCOMPARE(markOf(place, QStringLiteral("Pack3")), REC_MarkState::None);
        QVERIFY(!REC_Store(place.levels(), true).state(QStringLiteral("Pack3")));
        QCOMPARE(partialsIn(place.levels()).size(), 1);
        QVERIFY(!QFileInfo::exists(place.levels() + QStringLiteral("/Pack2")));

        const ChildResult after = runChild(QStringLiteral("killedInTheList"), 60000, env);
        QVERIFY2(after.exitStatus == QProcess::NormalExit && after.exitCode == 0,
                 qPrintable(after.output));
        QVERIFY(partialsIn(place.levels()).isEmpty());
        for (const char* package : {"Pack1", "Pack2", "Pack3"}) {
            QCOMPARE(snapshot(place.levels() + QLatin1Char('/') + package),
                     snapshot(place.app() + QLatin1Char('/') + package));
            QCOMPARE(markOf(place, package), REC_MarkState::Installed);
        }
        const REC_Store store(place.levels(), true);
        QCOMPARE(QDir(store.folderPath()).entryList(QDir::Files | QDir::Hidden).size(), 4);
    }

    // The sweep before a first install touches nothing but the entry's own partial folder:
    // partial-looking names of every kind, and another entry installed as ".partial-copy-x",
    // all stay as they are.
    void othersPartialLookingNamesStay() {
        QTemporaryDir work;
        const Place place{work.path()};
        place.setUp();
        SHELL_InstallWindows();
        ShellWindows::setProgressDelay(0);
        writeFile(place.app() + QStringLiteral("/.partial-copy-x/level.map"), "its own entry");
        place.writePack(true);
        frmMainForm* form = installfixture::Site::showList(
            {entry("Named like a partial", ".partial-copy-x", "D"), entry("Pack", "Pack1", "D")});
        QTest::mouseClick(form->cmdInstall, Qt::LeftButton); // the first line is selected
        const QString levels = place.levels();
        writeFile(levels + QStringLiteral("/x.partial-copy-12-3"), "a player's file");
        writeFile(levels + QStringLiteral("/.partial-copy-0123456789abcdef"), "a file");
        writeFile(levels + QStringLiteral("/.partial-copy-00000000cafef00d/inside"), "a folder");
        QVERIFY(QFile::link(place.app(), levels + QStringLiteral("/.partial-copy-feedface")));
        QVERIFY(QFile::link(place.app(), levels + QStringLiteral("/y.partial-link")));
        const auto before = snapshot(levels);
        QCOMPARE(before.value(QStringLiteral(".partial-copy-x/level.map")), "its own entry");
        form->lstName->setCurrentRow(1);
        QTest::mouseClick(form->cmdInstall, Qt::LeftButton);
        auto after = snapshot(levels);
        for (auto it = after.begin(); it != after.end();)
            it = it.key().startsWith(QLatin1String("Pack1/")) ? after.erase(it) : std::next(it);
        QCOMPARE(after, before);
        QCOMPARE(snapshot(levels + QStringLiteral("/Pack1")),
                 snapshot(place.app() + QStringLiteral("/Pack1")));
        QVERIFY(seenModals().empty());
    }
};

QUILL_TEST(InstallInterruptionTest)
#include "InstallInterruptionTest.moc"
