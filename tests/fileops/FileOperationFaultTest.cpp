// File operations that fail on real folders: a read-only levels folder or installed folder, a
// target that is a file, a full disk, a source file that becomes unreadable or vanishes while the
// copy runs, and Cancel in the progress window. Each case runs in a process of its own (as an
// unprivileged user when the suite runs as root, so that permissions count, and with its own
// file-size limit), first as one copy through CSHFileOp, then as the Install loop over the faulty
// entry and a sound one. Every time the shell shows its error window (Cancel excepted), the copy
// reports False, no half-written file is left, every target file holds its old or its new content,
// the source is untouched, and the loop goes on with the next entry.
#include "support/ChildProgram.h"
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"
#include "ui/InstallFixture.h"

#include "fileops/CSHFileOp.h"
#include "platform/ShellTestKit.h"
#include "platform/gui/ShellWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace testsupport;
using installfixture::entry;
using installfixture::Site;

namespace {

const QByteArray kOldBig = QByteArray(3 << 20, 'o');  // the installed version of big.bin
const QByteArray kNewBig = QByteArray(12 << 20, 'n'); // the pack's version: several chunks
constexpr rlim_t kFileSizeLimit = 6 << 20;            // the "disk" holds no file above this

// Delegates to the program's shell windows and lets a case act while the copy runs: on the first
// progress report of an operation, the pack's first file is being copied.
class FaultWindows : public platform::ShellUi {
public:
    explicit FaultWindows(platform::ShellUi* real) : mReal(real) {}
    std::function<void()> midCopy;
    bool fired = false;

    void beginProgress(const QString& title, bool simple) override {
        mReal->beginProgress(title, simple);
    }
    bool updateProgress(const QString& item, int permille) override {
        const bool go = mReal->updateProgress(item, permille);
        if (!fired && midCopy && item.endsWith(QStringLiteral("big.bin")) && permille < 1000) {
            fired = true;
            midCopy();
        }
        return go && mReal->keepGoing();
    }
    bool keepGoing() override { return mReal->keepGoing(); }
    void endProgress() override { mReal->endProgress(); }
    Answer ask(const QString& title, const QString& text, bool toAll) override {
        return mReal->ask(title, text, toAll);
    }
    void showError(const QString& title, const QString& text) override {
        mReal->showError(title, text);
    }

private:
    platform::ShellUi* mReal;
};

struct Fault {
    const char* name;
    // Prepares the site after the standard layout; may set the mid-copy action.
    std::function<void(Site&, FaultWindows&)> prepare;
    QString errorText; // a piece of the shell's error message ("" for no error window)
    bool secondGoesIn; // the sound entry after it is installed
    bool oldInstalled; // the target held an older install of Pack1 before
};

void clickCancelInTheProgressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ShellProgressWindow") && w->isVisible())
            if (QWidget* cancel = findButton(w, QStringLiteral("Cancel")))
                QTest::mouseClick(cancel, Qt::LeftButton);
}

const std::vector<Fault>& faults() {
    static const std::vector<Fault> table = {
        {"read-only levels folder",
         [](Site& s, FaultWindows&) {
             QFile::setPermissions(s.levels(), QFile::ReadOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther);
         },
         QStringLiteral("could not be created"), false, false},
        {"target that is a file",
         [](Site& s, FaultWindows&) {
             writeFile(s.levels() + QStringLiteral("/Pack1"), "a file where the folder goes");
         },
         QStringLiteral("already exists"), true, false},
        {"full disk",
         [](Site& s, FaultWindows&) {
             writeFile(s.levels() + QStringLiteral("/Pack1/big.bin"), kOldBig);
             std::signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{kFileSizeLimit, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         QStringLiteral("Cannot copy big.bin: File too large."), true, true},
        {"source file unreadable mid-copy",
         [](Site& s, FaultWindows& ui) {
             writeFile(s.levels() + QStringLiteral("/Pack1/big.bin"), kOldBig);
             writeFile(s.levels() + QStringLiteral("/Pack1/z.map"), "old z");
             const QString z = s.app() + QStringLiteral("/Pack1/z.map");
             ui.midCopy = [z] { QFile::setPermissions(z, QFileDevice::Permissions()); };
         },
         QStringLiteral("Cannot copy z.map: Access is denied."), true, true},
        {"source vanishing mid-copy",
         [](Site& s, FaultWindows& ui) {
             const QString z = s.app() + QStringLiteral("/Pack1/z.map");
             ui.midCopy = [z] { QFile::remove(z); };
         },
         QStringLiteral("Cannot read from the source file"), true, false},
        {"Cancel in the progress window",
         [](Site& s, FaultWindows& ui) {
             writeFile(s.levels() + QStringLiteral("/Pack1/big.bin"), kOldBig);
             ui.midCopy = clickCancelInTheProgressWindow;
         },
         QString(), true, true},
        {"read-only installed folder",
         [](Site& s, FaultWindows&) {
             const QString target = s.levels() + QStringLiteral("/Pack1");
             writeFile(target + QStringLiteral("/big.bin"), kOldBig);
             QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                               QFile::ExeOther);
         },
         QStringLiteral("Cannot copy big.bin: Access is denied."), true, true},
    };
    return table;
}

// ---- inside the child process ------------------------------------------------------------

struct Checks {
    QStringList failures;
    void operator()(bool ok, const QString& what) {
        if (!ok)
            failures << what;
    }
};

void dropPrivileges() {
    if (geteuid() != 0)
        return;
    const gid_t nogroup = 65534;
    const uid_t nobody = 65534;
    if (setgroups(0, nullptr) != 0 || setresgid(nogroup, nogroup, nogroup) != 0 ||
        setresuid(nobody, nobody, nobody) != 0)
        qFatal("cannot run as an unprivileged user");
}

// The pack beside the program: a large file copied in chunks, then a small one, and a second
// sound pack.
void layOut(Site& site) {
    site.setUp(Site::standardConfig());
    QDir().mkpath(site.levels());
    writeFile(site.app() + QStringLiteral("/Pack1/big.bin"), kNewBig);
    writeFile(site.app() + QStringLiteral("/Pack1/z.map"), "new z");
    writeFile(site.app() + QStringLiteral("/Pack2/level2.map"), "two");
}

// The target holds only names of the pack, each with its old or its new content.
void checkTarget(Checks& check, const Site& site, const Fault& f,
                 const QMap<QString, QByteArray>& old) {
    const QString target = site.levels() + QStringLiteral("/Pack1");
    if (!QFileInfo(target).isDir())
        return;
    const QMap<QString, QByteArray> news = {{QStringLiteral("big.bin"), kNewBig},
                                            {QStringLiteral("z.map"), "new z"}};
    for (const QString& name : QDir(target).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray now = readFile(target + QLatin1Char('/') + name);
        check(news.contains(name),
              QStringLiteral("%1: stray file %2 in the target").arg(f.name, name));
        check(now == news.value(name) || (old.contains(name) && now == old.value(name)),
              QStringLiteral("%1: %2 holds neither its old nor its new content (%3 bytes)")
                  .arg(f.name, name)
                  .arg(now.size()));
    }
}

int runFault(int index) {
    const Fault& f = faults()[static_cast<std::size_t>(index)];
    dropPrivileges();
    // The install records of the unprivileged user go to a state folder of its own.
    const QTemporaryDir stateHome;
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome.path()));
    Checks check;
    SHELL_InstallWindows();
    FaultWindows ui(platform::shellUi());
    platform::setShellUi(&ui);
    ShellWindows::setProgressDelay(0);

    for (const bool loop : {false, true}) {
        resetProgram();
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &unlimited);
        ui.fired = false;
        ui.midCopy = nullptr;
        Site site;
        layOut(site);
        f.prepare(site, ui);
        const QString target = site.levels() + QStringLiteral("/Pack1");
        QMap<QString, QByteArray> old;
        if (f.oldInstalled)
            for (const QString& name : QDir(target).entryList(QDir::Files))
                old.insert(name, readFile(target + QLatin1Char('/') + name));
        const QByteArray targetFile = readFile(target);
        const auto sourceBefore = installfixture::snapshot(site.app());
        const int errorWindows = f.errorText.isEmpty() ? 0 : (f.secondGoesIn ? 1 : 2);
        for (int k = 0; k < 4; ++k)
            answerClick(QStringLiteral("OK"));

        const QString phase =
            QString::fromLatin1(f.name) +
            (loop ? QStringLiteral(" (Install loop)") : QStringLiteral(" (CopyFiles)"));
        if (!loop) {
            const shelltest::TestScope scope(site.app() + QStringLiteral("/Pack1"), target);
            CSHFileOp op;
            op.AddSourceFile(site.app() + QStringLiteral("\\Pack1\\*.*"));
            op.AddDestFile(target);
            check(op.CopyFiles() == 0, phase + QStringLiteral(": CopyFiles reported success"));
        } else {
            frmMainForm* form =
                Site::showList({entry("Faulty", "Pack1", "D"), entry("Sound", "Pack2", "D")});
            form->chkAllInList->setChecked(true);
            QTest::mouseClick(form->cmdInstall, Qt::LeftButton);
            check(readFile(site.levels() + QStringLiteral("/Pack2/level2.map")) == "two" ||
                      !f.secondGoesIn,
                  phase + QStringLiteral(": the next entry was not installed"));
        }
        check(!ui.midCopy || ui.fired, phase + QStringLiteral(": the copy ended before the fault"));
        const auto& seen = seenModals();
        const int expected = loop ? errorWindows : qMin(errorWindows, 1);
        check(int(seen.size()) == expected,
              phase +
                  QStringLiteral(": %1 windows seen, %2 expected").arg(seen.size()).arg(expected));
        for (const SeenModal& m : seen)
            std::fprintf(stderr, "%s: [%s] %s\n", qPrintable(phase), qPrintable(m.title),
                         qPrintable(m.text));
        for (const SeenModal& m : seen)
            check(m.title == QStringLiteral("Error Copying File or Folder") &&
                      m.text.contains(f.errorText),
                  phase + QStringLiteral(": window [%1] %2").arg(m.title, m.text));
        QFile::setPermissions(site.app() + QStringLiteral("/Pack1/z.map"),
                              QFile::ReadOwner | QFile::WriteOwner);
        checkTarget(check, site, f, old);
        if (!targetFile.isEmpty())
            check(readFile(target) == targetFile,
                  phase + QStringLiteral(": the file at the target changed"));
        // The source is as it was, but for what the case itself did to it.
        auto sourceAfter = installfixture::snapshot(site.app());
        auto sourceExpected = sourceBefore;
        if (ui.fired && !QFileInfo::exists(site.app() + QStringLiteral("/Pack1/z.map")))
            sourceExpected.remove(QStringLiteral("Pack1/z.map"));
        check(sourceAfter == sourceExpected, phase + QStringLiteral(": the source changed"));
        for (const QString& folder : {site.levels(), target})
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        clearModalAnswers();
    }
    for (const QString& failure : check.failures)
        std::fprintf(stderr, "FAILED: %s\n", qPrintable(failure));
    return check.failures.isEmpty() ? 0 : 1;
}

QUILL_CHILD(faultReadOnlyLevels, [] { return runFault(0); })
QUILL_CHILD(faultTargetIsFile, [] { return runFault(1); })
QUILL_CHILD(faultFullDisk, [] { return runFault(2); })
QUILL_CHILD(faultUnreadableMidCopy, [] { return runFault(3); })
QUILL_CHILD(faultVanishingMidCopy, [] { return runFault(4); })
QUILL_CHILD(faultCancelMidCopy, [] { return runFault(5); })
QUILL_CHILD(faultReadOnlyInstalledFolder, [] { return runFault(6); })

} // namespace

class FileOperationFaultTest : public QObject {
    Q_OBJECT
private slots:
    void fault_data() {
        QTest::addColumn<QString>("scenario");
        const QStringList scenarios = {
            "faultReadOnlyLevels",         "faultTargetIsFile",     "faultFullDisk",
            "faultUnreadableMidCopy",      "faultVanishingMidCopy", "faultCancelMidCopy",
            "faultReadOnlyInstalledFolder"};
        for (std::size_t k = 0; k < faults().size(); ++k)
            QTest::newRow(faults()[k].name) << scenarios[int(k)];
    }
    void fault() {
        QFETCH(QString, scenario);
        const ChildResult r = runChild(scenario, 60000);
        QVERIFY2(r.exitStatus == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.output));
    }
};

QUILL_TEST(FileOperationFaultTest)
#include "FileOperationFaultTest.moc"
