// Install and Uninstall as the user clicks them, on real folders: folder entries copied into and
// deleted from the levels folder, installer programs started with a "Continue" box each, and the
// entries that must not touch anything refused.
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"
#include "ui/InstallFixture.h"

#include "errors/LibErr_ErrorLibrary.h"
#include "fileops/PackageSafety.h"
#include "platform/ArchiveTestKit.h"
#include "platform/gui/ShellWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

using namespace testsupport;
using installfixture::entry;
using installfixture::Site;
using installfixture::snapshot;

namespace {

// The whole text of the "Continue" box is compared with these strings, so a change of wording in
// the program has to be made here too.
const QString kInstallText =
    QStringLiteral("Click OK when the installation is complete to install the next file");
const QString kUninstallText =
    QStringLiteral("Click OK when the un-installation is complete to un-install the next file");

// The three files lie at depths of zero, one and two folders, so a copy or a delete that does not
// go down into subfolders shows up. Each file has its own contents, which lets a comparison of
// snapshots notice files that were mixed up. archivePackInstallsAndUninstallsLikeAFolder() repeats
// these names and contents in its archive; change them together.
void makePack(const QString& folder) {
    writeFile(folder + QStringLiteral("/level1.map"), "map one");
    writeFile(folder + QStringLiteral("/textures/wall.tex"), "wall");
    writeFile(folder + QStringLiteral("/textures/deep/floor.tex"), "floor");
}

// A script that notes each start in ran.log beside itself (its working directory).
void makeScript(const QString& path, const QByteArray& word = "ran") {
    // The script appends, so two starts leave two lines. With a plain ">" a double start would
    // look like a single one.
    writeFile(path, "#!/bin/sh\necho " + word + " >> ran.log\n");
    // The call sets the whole permission set, so reading and writing are named beside the execute
    // bit without which the script could not be started.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The text of a log ends with a newline, which would otherwise give an empty last element: "ran\n"
// becomes the one-element list {"ran"}, and its size is the number of starts.
QStringList logLines(const QString& path) {
    return QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Apart from refusalSummaryGroupsByReason(), each test builds a Site in a temporary folder, fills
// the list, clicks the real buttons and then looks at the folders and at seenModals(). Answers to
// boxes are set up before the click, because a modal box keeps click() from returning until it is
// closed. The Site is a local variable, so its folder goes when the test function returns;
// anything a started script still has to write must be waited for before that.
class InstallTest : public QObject {
    Q_OBJECT
    const QByteArray mHome = qgetenv("HOME");
    // Both variables are read when the test object is constructed, before a test can change them,
    // and cleanup() writes them back.
    const QByteArray mPath = qgetenv("PATH");

private slots:
    // QtTest calls this before each test function, and for a test with data before each of its
    // rows, so no row starts with the state of the one before.
    void init() {
        resetProgram();
        SHELL_InstallWindows();
    }
    // QtTest runs this after a failed check as well. A failing QVERIFY or QCOMPARE returns from
    // the test function at once, so restoring the environment at the end of a test body would be
    // skipped just then.
    void cleanup() {
        resetProgram();
        // The two tests with 3000 files set this delay to 0 and to 60000; left standing, it would
        // carry over into the tests that follow.
        ShellWindows::setProgressDelay(500);
        // Site::setUp() points WINEPREFIX into its temporary folder, which has been deleted by the
        // time this runs.
        qunsetenv("WINEPREFIX");
        qputenv("HOME", mHome);
        qputenv("PATH", mPath);
    }

    void installCopiesThePackAndReplacesItTheSecondTime() {
        Site site;
        site.setUp(Site::standardConfig());
        makePack(site.app() + QStringLiteral("/Pack1"));
        frmMainForm* form = Site::showList({entry("First", "Pack1", "D")});
        form->cmdInstall->click();
        QCOMPARE(snapshot(site.levels() + QStringLiteral("/Pack1")),
                 snapshot(site.app() + QStringLiteral("/Pack1")));

        // Changing one file between the two clicks tells a replacing copy from one that skips
        // files already there: the latter would leave "map one".
        writeFile(site.app() + QStringLiteral("/Pack1/level1.map"), "map one, second edition");
        form->cmdInstall->click();
        QCOMPARE(readFile(site.levels() + QStringLiteral("/Pack1/level1.map")),
                 QByteArray("map one, second edition"));
        // Nothing asked, nothing left beside the replaced file.
        QCOMPARE(int(seenModals().size()), 0);
        // snapshot() marks folders with a trailing slash, and QMap keeps its keys sorted, so this
        // is the complete tree in a fixed order. A temporary or backup file would appear as one
        // more key.
        QCOMPARE(
            snapshot(site.levels()).keys(),
            QStringList({"Pack1/", "Pack1/level1.map", "Pack1/textures/", "Pack1/textures/deep/",
                         "Pack1/textures/deep/floor.tex", "Pack1/textures/wall.tex"}));
        QCOMPARE(glProcStackCount, 0);
    }

    // A pack that is an archive beside the program installs, with "All In List" beside a pack
    // folder, what the folder it was made from installs, and uninstalls like it.
    void archivePackInstallsAndUninstallsLikeAFolder() {
        Site site;
        site.setUp(Site::standardConfig());
        makePack(site.app() + QStringLiteral("/Pack1"));
        // The entry names its package "Pack2" without the archive's extension. The paths inside
        // the archive do not begin with a Pack2 folder either, yet the files are expected below
        // Levels/Pack2.
        QVERIFY(archivetest::write(site.app() + QStringLiteral("/Pack2.tar.xz"),
                                   archivetest::ArchiveFormat::TarXz,
                                   {archivetest::file("level1.map", "map one"),
                                    archivetest::file("textures/wall.tex", "wall"),
                                    archivetest::file("textures/deep/floor.tex", "floor")}));
        frmMainForm* form =
            Site::showList({entry("First", "Pack1", "D"), entry("Second", "Pack2", "D")});
        form->chkAllInList->setChecked(true);
        form->cmdInstall->click();
        // The installed Pack2 is compared with the source of Pack1, since both hold the same three
        // files. Snapshot keys are relative to the folder given, so the differing folder names do
        // not matter.
        QCOMPARE(snapshot(site.levels() + QStringLiteral("/Pack2")),
                 snapshot(site.app() + QStringLiteral("/Pack1")));
        QCOMPARE(int(seenModals().size()), 0);
        // "All In List" is still checked, so this one click has to remove both packs, the one from
        // the folder and the one from the archive.
        form->cmdUninstall->click();
        QCOMPARE(snapshot(site.levels()), (QMap<QString, QByteArray>()));
        QCOMPARE(int(seenModals().size()), 0);
        QCOMPARE(glProcStackCount, 0);
    }

    void uninstallRemovesOnlyTheEntryFolder() {
        Site site;
        site.setUp(Site::standardConfig());
        makePack(site.app() + QStringLiteral("/Pack1"));
        makePack(site.levels() + QStringLiteral("/Pack1"));
        makePack(site.levels() + QStringLiteral("/Pack2"));
        const QString outside = site.root.path() + QStringLiteral("/outside");
        writeFile(outside + QStringLiteral("/keep.txt"), "keep");
        // One link leads to a folder and one to a file, both outside the pack. The uninstall has
        // to delete the links themselves; following them would take keep.txt with it.
        QVERIFY(QFile::link(outside, site.levels() + QStringLiteral("/Pack1/link")));
        QVERIFY(QFile::link(outside + QStringLiteral("/keep.txt"),
                            site.levels() + QStringLiteral("/Pack1/textures/file-link")));
        const auto before = snapshot(site.root.path());
        frmMainForm* form = Site::showList({entry("First", "Pack1", "D")});
        form->cmdUninstall->click();
        QVERIFY(!QFileInfo::exists(site.levels() + QStringLiteral("/Pack1")));
        // The expected tree is the earlier one without the keys below Pack1. The folder's own key
        // ends in a slash and so matches the prefix too, as do the two links, whose keys end in "
        // -> ". Pack2, the Levels folder and everything outside stay in the comparison.
        auto expected = before;
        for (const QString& key : before.keys())
            if (key.startsWith(QStringLiteral("prefix/drive_c/Games/Example/Levels/Pack1/")))
                expected.remove(key);
        QCOMPARE(snapshot(site.root.path()), expected);
        QCOMPARE(readFile(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
        QCOMPARE(int(seenModals().size()), 0);
    }

    void allInListGoesThroughEveryEntryInOrder() {
        Site site;
        site.setUp(Site::standardConfig());
        makePack(site.app() + QStringLiteral("/Pack1"));
        makeScript(site.app() + QStringLiteral("/setup.sh"));
        makePack(site.app() + QStringLiteral("/Pack3"));
        frmMainForm* form =
            Site::showList({entry("First", "Pack1", "D"), entry("Second", "setup.sh", "P"),
                            entry("Third", "Pack3", "D")});
        // The run starts with the middle line selected, so a loop that began at the selection
        // would miss Pack1.
        form->lstName->setCurrentRow(1);
        form->chkAllInList->setChecked(true);
        // currentRow() gives -1 for no row and otherwise counts from 0, so -2 can only mean that
        // no box came up.
        int rowAtBox = -2;
        answerWith([&](QWidget* modal) {
            rowAtBox = form->lstName->currentRow();
            QTest::mouseClick(findButton(modal, QStringLiteral("OK")), Qt::LeftButton);
        });
        form->cmdInstall->click();
        // The second entry's box appears while its own line, row 1, is current: the list follows
        // the loop. Afterwards the last entry stays current, with its name in txtName and its
        // folder in gsLevelsDirectory.
        QCOMPARE(rowAtBox, 1);
        QVERIFY(QFileInfo::exists(site.levels() + QStringLiteral("/Pack1/level1.map")));
        QVERIFY(QFileInfo::exists(site.levels() + QStringLiteral("/Pack3/textures/wall.tex")));
        QCOMPARE(form->lstName->currentRow(), 2);
        QCOMPARE(form->txtName->text(), QStringLiteral("Third"));
        QCOMPARE(gsLevelsDirectory, QStringLiteral("C:\\Games\\Example\\Levels\\Pack3"));
        // The script runs as a process of its own and may write its line after click() has
        // returned, so the log is polled for up to five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(logLines(site.app() + QStringLiteral("/ran.log")).size(), 1,
                                  5000);
    }

    void onlyTheSelectedEntry() {
        Site site;
        site.setUp(Site::standardConfig());
        makePack(site.app() + QStringLiteral("/Pack1"));
        makePack(site.app() + QStringLiteral("/Pack2"));
        frmMainForm* form =
            Site::showList({entry("First", "Pack1", "D"), entry("Second", "Pack2", "D")});
        // showList() leaves the first line selected, so the second has to be chosen here for the
        // test to tell the selected entry from the first one.
        form->lstName->setCurrentRow(1);
        form->cmdInstall->click();
        QVERIFY(!QFileInfo::exists(site.levels() + QStringLiteral("/Pack1")));
        QVERIFY(QFileInfo::exists(site.levels() + QStringLiteral("/Pack2/level1.map")));
    }

    void nothingSelectedDoesNothing() {
        Site site;
        site.setUp(Site::standardConfig());
        makePack(site.app() + QStringLiteral("/Pack1"));
        frmMainForm* form = Site::showList({entry("First", "Pack1", "D")});
        // In Qt, clearSelection() leaves the current row as it was. This tells a handler that goes
        // by the selection from one that goes by currentRow().
        form->lstName->clearSelection();
        form->cmdInstall->click();
        form->cmdUninstall->click();
        QVERIFY(!QFileInfo::exists(site.levels() + QStringLiteral("/Pack1")));
        QCOMPARE(int(seenModals().size()), 0);
        // The second case is an empty list with "All In List" checked, where the loop has no entry
        // to go through.
        Site::showList({});
        form->chkAllInList->setChecked(true);
        form->cmdInstall->click();
        QCOMPARE(int(seenModals().size()), 0);
        QCOMPARE(glProcStackCount, 0);
    }

    // The shell replaces existing files without asking, a read-only one too (the folder's
    // permission decides); the loop goes on with the next entry.
    void readOnlyFileInTheWayIsReplaced() {
        Site site;
        site.setUp(Site::standardConfig());
        makePack(site.app() + QStringLiteral("/Pack1"));
        makePack(site.app() + QStringLiteral("/Pack2"));
        const QString locked = site.levels() + QStringLiteral("/Pack1/level1.map");
        writeFile(locked, "old map");
        // No write bit is left, so an ordinary user cannot open the file for writing. The new
        // contents get there by replacing the file, which needs write permission on its folder
        // instead.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        frmMainForm* form =
            Site::showList({entry("First", "Pack1", "D"), entry("Second", "Pack2", "D")});
        form->chkAllInList->setChecked(true);
        form->cmdInstall->click();
        QCOMPARE(int(seenModals().size()), 0);
        QCOMPARE(readFile(locked), QByteArray("map one"));
        QVERIFY(QFileInfo::exists(site.levels() + QStringLiteral("/Pack2/textures/wall.tex")));
        QCOMPARE(glProcStackCount, 0);
    }

    void cancelInTheProgressWindowStopsTheCopy() {
        Site site;
        site.setUp(Site::standardConfig());
        // The copy has to last long enough for the timer below to find the progress window and
        // press Cancel in the middle of it; fewer or smaller files could be done before that.
        for (int k = 0; k < 3000; ++k)
            writeFile(site.app() + QStringLiteral("/Big/f%1.dat").arg(k), QByteArray(2048, 'x'));
        frmMainForm* form = Site::showList({entry("Big", "Big", "D")});
        form->show();
        ShellWindows::setProgressDelay(0);
        bool pressed = false;
        bool mainDisabled = false;
        QTimer timer;
        timer.setInterval(2);
        // click() returns only when the copy has ended, so Cancel must be pressed from inside it.
        // The timer does this from the event loop that runs during the copy, and the flag keeps
        // later ticks from pressing again.
        connect(&timer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("ShellProgressWindow") && w->isVisible() &&
                    !pressed) {
                    pressed = true;
                    // This is noted before the press, because the main window is enabled again
                    // once the copy stops, as checked after the click.
                    mainDisabled = !form->isEnabled();
                    QTest::mouseClick(findButton(w, QStringLiteral("Cancel")), Qt::LeftButton);
                }
            }
        });
        timer.start();
        form->cmdInstall->click();
        timer.stop();
        QVERIFY(pressed);
        QVERIFY(mainDisabled);
        QVERIFY(form->isEnabled());
        const int copied =
            int(QDir(site.levels() + QStringLiteral("/Big")).entryList(QDir::Files).size());
        // There is just an upper limit: how many files were done before the press depends on the
        // speed of the machine.
        QVERIFY2(copied < 3000, qPrintable(QString::number(copied)));
        // Every file there is whole.
        QDirIterator it(site.levels() + QStringLiteral("/Big"), QDir::Files | QDir::Hidden);
        // Hidden files are included, so a partly written file under a dotted temporary name would
        // be found as well.
        while (it.hasNext())
            QCOMPARE(QFileInfo(it.next()).size(), qint64(2048));
        QCOMPARE(int(seenModals().size()), 0);
    }

    // The window answers during a copy, before the progress window shows as well: its timers run
    // and it is redrawn; it takes no click until the progress window has disabled it.
    void theLoopTurnsBeforeTheProgressWindowShows() {
        Site site;
        site.setUp(Site::standardConfig());
        for (int k = 0; k < 3000; ++k)
            writeFile(site.app() + QStringLiteral("/Many/f%1.dat").arg(k), QByteArray(512, 'x'));
        frmMainForm* form = Site::showList({entry("Many", "Many", "D")});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // A minute is meant to outlast the copy, so the progress window stays away and the turns
        // counted below belong to the time before it.
        ShellWindows::setProgressDelay(60000);
        int turns = 0;
        bool progressShown = false;
        QTimer timer;
        // A timer with interval 0 fires each time the event loop has dealt with its pending
        // events. It runs only around the click, so more than one tick means that the loop turned
        // repeatedly during the copy itself.
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, [&] {
            ++turns;
            for (QWidget* w : QApplication::topLevelWidgets())
                progressShown =
                    progressShown ||
                    (w->objectName() == QLatin1String("ShellProgressWindow") && w->isVisible());
        });
        timer.start();
        form->cmdInstall->click();
        timer.stop();
        QVERIFY(!progressShown);
        QVERIFY2(turns > 1, qPrintable(QString::number(turns)));
        QCOMPARE(int(QDir(site.levels() + QStringLiteral("/Many")).entryList(QDir::Files).size()),
                 3000);
    }

    // Just the exact method "D" stands for a folder. The last two rows differ from it by case or
    // by one trailing space, and are expected to start the package as a program.
    void installerIsStartedOnceWithItsContinueBox_data() {
        QTest::addColumn<bool>("install");
        QTest::addColumn<QString>("method");
        QTest::newRow("install") << true << "P";
        QTest::newRow("uninstall") << false << "P";
        QTest::newRow("lower-case d is a program") << true << "d";
        QTest::newRow("D with a space is a program") << true << "D ";
    }
    void installerIsStartedOnceWithItsContinueBox() {
        QFETCH(bool, install);
        QFETCH(QString, method);
        Site site;
        site.setUp(Site::standardConfig());
        makeScript(site.app() + QStringLiteral("/setup.sh"));
        frmMainForm* form = Site::showList({entry("Setup", "setup.sh", method)});
        answerClick(QStringLiteral("OK"));
        (install ? form->cmdInstall : form->cmdUninstall)->click();
        QCOMPARE(int(seenModals().size()), 1);
        QCOMPARE(seenModals()[0].title, QStringLiteral("Continue"));
        QCOMPARE(seenModals()[0].text, install ? kInstallText : kUninstallText);
        QTRY_COMPARE_WITH_TIMEOUT(logLines(site.app() + QStringLiteral("/ran.log")),
                                  QStringList{"ran"}, 5000);
        // The poll above ends as soon as the first line is there. The extra wait gives a second
        // start time to add its line before the log is compared again.
        QTest::qWait(100);
        QCOMPARE(logLines(site.app() + QStringLiteral("/ran.log")), QStringList{"ran"});
        // Had the method been taken for a folder entry, the package would have been copied into
        // the levels folder.
        QVERIFY(!QFileInfo::exists(site.levels() + QStringLiteral("/setup.sh")));
    }

    void aPathWithSpacesStartsOnlyTheNamedFile() {
        Site site;
        site.setUp(Site::standardConfig());
        // "/…/My" would be the program if the name were split at its space.
        const QString parent = site.root.path();
        // The decoy writes a word of its own, so it is recognised even if its line lands in the
        // program folder's log instead of the parent's.
        makeScript(parent + QStringLiteral("/My"), "decoy");
        const QString app = parent + QStringLiteral("/My Levels");
        // The folder is renamed after setUp() has filled it, and gsAppPath has to follow, since
        // setUp() stored the old path there.
        QDir().rename(site.app(), app);
        gsAppPath = app;
        makeScript(app + QStringLiteral("/setup two.sh"));
        frmMainForm* form = Site::showList({entry("Setup", "setup two.sh", "P")});
        answerClick(QStringLiteral("OK"));
        form->cmdInstall->click();
        QTRY_COMPARE_WITH_TIMEOUT(logLines(app + QStringLiteral("/ran.log")), QStringList{"ran"},
                                  5000);
        QTest::qWait(100);
        QVERIFY(!QFileInfo::exists(parent + QStringLiteral("/ran.log")));
    }

    void missingInstallerGoesToTheHandler() {
        Site site;
        site.setUp(Site::standardConfig());
        frmMainForm* form = Site::showList({entry("Gone", "gone.exe", "P")});
        // The answers are used in order. Retry tries the start again and brings the same error box
        // a second time; Ignore goes on behind the failed start, so the "Continue" box still
        // comes, and OK closes it. That makes three boxes, the first two alike.
        answerClicks({QStringLiteral("Retry"), QStringLiteral("Ignore"), QStringLiteral("OK")});
        form->cmdInstall->click();
        QCOMPARE(int(seenModals().size()), 3);
        for (int k = 0; k < 2; ++k) {
            QCOMPARE(seenModals()[k].title, QStringLiteral("Program Runtime Error"));
            QVERIFY(seenModals()[k].text.contains(QStringLiteral("cmdInstallClick")));
            QVERIFY(seenModals()[k].text.contains(QStringLiteral("File not found")));
        }
        QCOMPARE(seenModals()[2].title, QStringLiteral("Continue"));
        QCOMPARE(glProcStackCount, 0);
    }

    void allInListAnswersItsRefusalsInOneBox() {
        Site site;
        site.setUp(Site::standardConfig(), "\"Other\"=\"x\""); // no game path: every folder refused
        makeScript(site.app() + QStringLiteral("/setup.sh"));
        std::vector<CatalogRecord> entries;
        for (int k = 1; k <= 18; ++k)
            entries.push_back(entry(QStringLiteral("Entry %1").arg(k), QStringLiteral("Pack1"),
                                    QStringLiteral("D")));
        // The program entry goes between "Entry 5" and "Entry 6", so refusals come both before and
        // after it. Its "Continue" box appears during the loop and is therefore the first of the
        // two boxes; the summary follows at the end.
        entries.insert(entries.begin() + 5, entry("Setup", "setup.sh", "P"));
        frmMainForm* form = Site::showList(entries);
        form->chkAllInList->setChecked(true);
        answerClicks({QStringLiteral("OK"), QStringLiteral("OK")});
        form->cmdInstall->click();
        QCOMPARE(int(seenModals().size()), 2);
        QCOMPARE(seenModals()[0].title, QStringLiteral("Continue"));
        const SeenModal& summary = seenModals()[1];
        QCOMPARE(summary.title, QStringLiteral("Install Refused"));
        QVERIFY2(summary.text.startsWith(QStringLiteral("18 entries were not installed")),
                 qPrintable(summary.text));
        // They share one reason: it is said once, then the entries it concerns.
        QCOMPARE(summary.text.count(QStringLiteral("The registry gave no game folder")), 1);
        // Eight names are written out and the rest counted: 18 - 8 = 10. The names keep the order
        // of the list, and "Setup" does not break the row between 5 and 6.
        QVERIFY2(summary.text.contains(QStringLiteral("\nEntries: \"Entry 1\", \"Entry 2\", "
                                                      "\"Entry 3\", \"Entry 4\", \"Entry 5\", "
                                                      "\"Entry 6\", \"Entry 7\", \"Entry 8\" "
                                                      "and 10 more.\n")),
                 qPrintable(summary.text));
        QVERIFY(!summary.text.contains(QStringLiteral("Setup")));
        QCOMPARE(glProcStackCount, 0);

        // A single selected entry gets its own box at once.
        form->chkAllInList->setChecked(false);
        // Rows count from 0, and "Setup" stands further down at row 5, so row 2 is "Entry 3".
        form->lstName->setCurrentRow(2);
        answerClick(QStringLiteral("OK"));
        form->cmdUninstall->click();
        QCOMPARE(int(seenModals().size()), 3);
        QCOMPARE(seenModals()[2].title, QStringLiteral("Uninstall Refused"));
        QVERIFY(
            seenModals()[2].text.startsWith(QStringLiteral("\"Entry 3\" was not uninstalled.")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(site.app() + QStringLiteral("/ran.log")), 5000);
    }

    // The summary of a run over the whole list says each reason once, followed by the entries it
    // concerns, and stays small enough for a screen of 1,024 pixels.
    void refusalSummaryGroupsByReason_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("reasons"); // one per name
        QTest::addColumn<bool>("install");
        QTest::addColumn<QString>("text");  // the whole text, or its end after "…"
        QTest::addColumn<int>("pointSize"); // of the desktop font; 0 leaves it as it is
        const QString noPrefix = QStringLiteral(
            "No Wine prefix was found (WINEPREFIX is not set and \"/home/player/.wine\" does "
            "not exist), so the registry that names the game folder could not be read. Install "
            "the game in a Wine prefix, or set WINEPREFIX to the prefix that holds it.");
        QStringList names, reasons;
        for (int k = 1; k <= 19; ++k) {
            names << QStringLiteral("Level %1").arg(k);
            reasons << noPrefix;
        }
        // With one more name than in a round number the count still adds up: 8 names listed, 19 -
        // 8 = 11 more.
        QTest::newRow("19 entries, one reason")
            << names << reasons << true
            << QStringLiteral("19 entries were not installed:\n\n") + noPrefix +
                   QStringLiteral("\nEntries: \"Level 1\", \"Level 2\", \"Level 3\", "
                                  "\"Level 4\", \"Level 5\", \"Level 6\", \"Level 7\", "
                                  "\"Level 8\" and 11 more.\n\nNothing was changed for them.")
            << 0;
        // Alpha and Gamma share a reason without being neighbours, and are still put together. The
        // groups come in the order in which their reasons first appear, and a group of one says
        // "Entry" instead of "Entries".
        QTest::newRow("mixed reasons")
            << QStringList{"Alpha", "Beta", "Gamma", "Delta"}
            << QStringList{"Reason one.", "Reason two.", "Reason one.", "Reason three."} << false
            << QStringLiteral("4 entries were not uninstalled:\n\nReason one.\nEntries: "
                              "\"Alpha\", \"Gamma\".\n\nReason two.\nEntry: \"Beta\".\n\n"
                              "Reason three.\nEntry: \"Delta\".\n\nNothing was changed for them.")
            << 0;
        QTest::newRow("one entry") << QStringList{"Alpha"} << QStringList{"Reason one."} << true
                                   << QStringLiteral("1 entry was not installed:\n\nReason "
                                                     "one.\nEntry: \"Alpha\".\n\nNothing was "
                                                     "changed for them.")
                                   << 0;
        // Long names and long reasons: cut, and the rest only counted. The worst: each reason with
        // more entries than it lists, then reasons with one entry each.
        names.clear();
        reasons.clear();
        // The integer division gives entries 1 to 10 reason 1, 11 to 20 reason 2 and 21 to 30
        // reason 3; entries 31 to 40 have a reason each. That makes 3 + 10 = 13 reasons for 40
        // entries.
        for (int k = 1; k <= 40; ++k) {
            names << QStringLiteral("%1 ").arg(k) + QString(300, QLatin1Char('n'));
            reasons << QStringLiteral("Reason %1").arg(k <= 30 ? (k + 9) / 10 : k) +
                           QStringLiteral(" word").repeated(120);
        }
        // The summary has room for one reason with its ten entries, eight named and 2 counted.
        // What remains is 40 - 10 = 30 entries and 13 - 1 = 12 reasons.
        const QString rest =
            QStringLiteral("\u2026 and 2 more.\n\n30 more entries for 12 other reasons.\n\nNothing "
                           "was changed for them.");
        // The same data runs twice because the size of the box depends on the font, and the limit
        // of 1024 pixels has to hold with the larger one too.
        QTest::newRow("long reasons and names") << names << reasons << true << rest << 0;
        QTest::newRow("long reasons and names, 14-point font")
            << names << reasons << true << rest << 14;
    }

    void refusalSummaryGroupsByReason() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, reasons);
        QFETCH(bool, install);
        QFETCH(QString, text);
        QFETCH(int, pointSize);
        const QFont desktop = QApplication::font();
        // The guard puts the font back on each way out, including the early return of a failed
        // check; the application font would otherwise stay large for later tests.
        const auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });
        if (pointSize > 0) {
            QFont large = desktop;
            large.setPointSize(pointSize);
            QApplication::setFont(large);
        }
        std::vector<PKG_Refusal> refusals;
        for (qsizetype k = 0; k < names.size(); ++k)
            refusals.push_back({names[k], reasons[k]});
        QSize shown;
        answerWith([&](QWidget* box) {
            // The size is taken while the box is open, as it is not available afterwards. The
            // larger of the actual and the wanted size counts, so a box squeezed below its size
            // hint does not pass as small enough.
            shown = box->sizeHint().expandedTo(box->size());
            QTest::keyClick(box, Qt::Key_Return);
        });
        PKG_ShowRefusals(refusals, install ? PKG_Action::Install : PKG_Action::Uninstall);
        QCOMPARE(int(seenModals().size()), 1);
        const SeenModal& summary = seenModals()[0];
        QCOMPARE(summary.title,
                 install ? QStringLiteral("Install Refused") : QStringLiteral("Uninstall Refused"));
        // A leading ellipsis marks an expected text that is only the end of the summary. It is
        // dropped before the comparison; the other rows must match in full.
        if (text.startsWith(QChar(0x2026)))
            QVERIFY2(summary.text.endsWith(text.mid(1)), qPrintable(summary.text));
        else
            QCOMPARE(summary.text, text);
        QVERIFY2(shown.height() <= 1024 && shown.width() <= 1024,
                 qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));
    }

    void refusedEntriesTouchNothing_data() {
        QTest::addColumn<bool>("install");
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("gamePath");
        // Several pieces can be given, separated by "|"; each of them must occur in the text of
        // the box.
        QTest::addColumn<QString>("reason");
        const QByteArray game = "\"Path\"=\"C:\\\\Games\\\\Example\"";
        const QByteArray none = "\"Other\"=\"x\"";
        struct Case {
            const char* name;
            const char* package;
        };
        // Both climbing names lead back to the levels folder itself: from .../Example/Levels,
        // "..\\Levels" goes up to Example and down again, and "Pack2\\..\\..\\Levels" does the
        // same after a detour. An uninstall that followed them would delete all levels.
        const Case cases[] = {{"empty", ""},
                              {"blank", "  "},
                              {"climbs", "..\\Levels"},
                              {"climbs inside", "Pack2\\..\\..\\Levels"},
                              {"absolute", "\\prefix"},
                              {"native absolute", "/tmp"},
                              {"drive", "C:\\Games"}};
        // Each of the seven names is tried as folder and as program, for install and for
        // uninstall, which gives 28 rows.
        for (const Case& c : cases) {
            for (bool install : {true, false}) {
                const QByteArray verb = install ? "install " : "uninstall ";
                QTest::newRow(verb + "D " + c.name)
                    << install << QString::fromLatin1(c.package) << "D" << game << "package";
                QTest::newRow(verb + "program " + c.name)
                    << install << QString::fromLatin1(c.package) << "P" << game << "package";
            }
        }
        QTest::newRow("install with no game path")
            << true << "Pack1"
            << "D" << none << "HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Game\\Path";
        QTest::newRow("uninstall with no game path")
            << false << "Pack1"
            << "D" << none << "HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Game\\Path";
        // No WINEPREFIX and no ~/.wine: the message says so, and where it looked.
        QTest::newRow("install with no Wine prefix")
            << true << "Pack1"
            << "D" << QByteArray("no prefix")
            << "No Wine prefix was found|WINEPREFIX is not set|/home/.wine\" does not exist";
        QTest::newRow("Windows installer without wine")
            << true << "setup.exe"
            << "P" << game << "is a Windows program|needs wine, which is not installed";
    }
    void refusedEntriesTouchNothing() {
        QFETCH(bool, install);
        QFETCH(QString, package);
        QFETCH(QString, method);
        QFETCH(QByteArray, gamePath);
        QFETCH(QString, reason);
        Site site;
        // "no prefix" is a marker for this test and not a registry line. setUp() sets WINEPREFIX,
        // so the variable can be removed only after it; HOME then points to a folder that is never
        // created, so there is no .wine in it.
        const bool noPrefix = gamePath == "no prefix";
        site.setUp(Site::standardConfig(), noPrefix ? QByteArray("\"Other\"=\"x\"") : gamePath);
        if (noPrefix) {
            qunsetenv("WINEPREFIX");
            qputenv("HOME", QFile::encodeName(site.root.path() + QStringLiteral("/home")));
        }
        if (package.endsWith(QLatin1String(".exe"))) // a search path without wine
            qputenv("PATH", QFile::encodeName(site.root.path() + QStringLiteral("/bin")));
        makePack(site.app() + QStringLiteral("/Pack1"));
        makePack(site.levels() + QStringLiteral("/Pack1"));
        makeScript(site.app() + QStringLiteral("/setup.sh"));
        // The file exists, so the refusal in the row for setup.exe is due to the lack of wine and
        // not to a missing installer.
        writeFile(site.app() + QStringLiteral("/setup.exe"), "MZ");
        // Without a game folder from the registry a folder entry would be refused too. The second
        // entry, which has to succeed, is then a program.
        const bool secondIsFolder = gamePath.contains("Example");
        const auto before = snapshot(site.root.path());
        frmMainForm* form = Site::showList(
            {entry("Hostile", package, method),
             secondIsFolder ? entry("Fine", "Pack1", "D") : entry("Fine", "setup.sh", "P")});
        form->chkAllInList->setChecked(true);
        // A folder entry that succeeds asks nothing, which leaves the refusal as the one box. A
        // program entry brings its "Continue" box first, so two answers are needed.
        answerClicks(secondIsFolder ? QStringList{QStringLiteral("OK")} // the refusal only
                                    : QStringList{QStringLiteral("OK"), QStringLiteral("OK")});
        (install ? form->cmdInstall : form->cmdUninstall)->click();
        // A run over the whole list shows its refusals once, after the loop.
        QVERIFY(seenModals().size() >= 1);
        const SeenModal& refusal = seenModals().back();
        QCOMPARE(refusal.title,
                 install ? QStringLiteral("Install Refused") : QStringLiteral("Uninstall Refused"));
        QVERIFY2(refusal.text.contains(QStringLiteral("\"Hostile\"")), qPrintable(refusal.text));
        for (const QString& piece : reason.split(QLatin1Char('|')))
            QVERIFY2(refusal.text.contains(piece), qPrintable(refusal.text));
        // The next entry was processed as usual.
        auto after = snapshot(site.root.path());
        // The second entry's Pack1 was rightly deleted, so its keys are put back before the
        // comparison with the earlier tree. An install needs no such step: the same pack was
        // already in the levels folder, and replacing it changes nothing.
        if (secondIsFolder && !install) {
            QVERIFY(!QFileInfo::exists(site.levels() + QStringLiteral("/Pack1")));
            for (const QString& key : before.keys())
                if (key.startsWith(QStringLiteral("prefix/drive_c/Games/Example/Levels/Pack1/")))
                    after.insert(key, before.value(key));
        }
        if (!secondIsFolder) {
            QCOMPARE(seenModals().front().title, QStringLiteral("Continue"));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(site.app() + QStringLiteral("/ran.log")),
                                     5000);
            // The snapshot was taken before the wait, so the log may or may not be in it; removing
            // a key that is not there does nothing.
            after.remove(QStringLiteral("app/ran.log"));
        }
        QCOMPARE(after, before);
        QCOMPARE(glProcStackCount, 0);
    }
};

QUILL_TEST(InstallTest)
#include "InstallTest.moc"
