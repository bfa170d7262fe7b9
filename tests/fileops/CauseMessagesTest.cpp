// What the user is told names the real cause: a pack folder or a file that may not be read
// ("Access is denied."), a configuration or registry file that could not be read (named, with
// its reason, in the refusal that follows), and the open-file limit. Each case is one Install
// click in a child process that runs as an unprivileged user (file permissions count even when
// the suite runs as root); every window is answered as a patient user would and its text logged.
#include "support/ChildProgram.h"
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"
#include "ui/InstallFixture.h"

#include "platform/gui/ShellWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace testsupport;
using installfixture::entry;
using installfixture::Site;

namespace {

void dropPrivileges() {
    if (geteuid() != 0)
        return;
    const gid_t nogroup = 65534;
    const uid_t nobody = 65534;
    if (setgroups(0, nullptr) != 0 || setresgid(nogroup, nogroup, nogroup) != 0 ||
        setresuid(nobody, nobody, nobody) != 0)
        qFatal("cannot run as an unprivileged user");
}

void noAccess(const QString& path) {
    QFile::setPermissions(path, QFileDevice::Permissions());
}

// A folder 200 levels deep inside the pack.
void deepPack(const QString& pack) {
    QString path = pack;
    for (int k = 0; k < 200; ++k)
        path += QStringLiteral("/d");
    writeFile(path + QStringLiteral("/bottom.map"), "bottom");
}

// The program's shell windows, with the open-file limit lifted again before a window shows
// (the limit is the engine's to meet; a window's toolkit needs descriptors of its own).
class WindowsAboveTheLimit : public platform::ShellUi {
public:
    explicit WindowsAboveTheLimit(platform::ShellUi* real) : mReal(real) {}
    rlimit lifted{};

    void beginProgress(const QString& title, bool simple) override {
        mReal->beginProgress(title, simple);
    }
    bool updateProgress(const QString& item, int permille) override {
        return mReal->updateProgress(item, permille);
    }
    bool keepGoing() override { return mReal->keepGoing(); }
    void endProgress() override { mReal->endProgress(); }
    Answer ask(const QString& title, const QString& text, bool toAll) override {
        return mReal->ask(title, text, toAll);
    }
    void showError(const QString& title, const QString& text) override {
        setrlimit(RLIMIT_NOFILE, &lifted);
        mReal->showError(title, text);
    }

private:
    platform::ShellUi* mReal;
};

// ---- inside the child process ------------------------------------------------------------

int installOnce() {
    const QString fault = qEnvironmentVariable("QUILL_CAUSE");
    dropPrivileges();
    resetProgram();
    SHELL_InstallWindows();
    ShellWindows::setProgressDelay(0);
    Site site;
    site.setUp(Site::standardConfig());
    QDir().mkpath(site.levels());
    writeFile(site.app() + QStringLiteral("/Pack1/a.map"), "a");
    writeFile(site.app() + QStringLiteral("/Pack1/z.map"), "z");
    if (fault == QLatin1String("pack folder"))
        noAccess(site.app() + QStringLiteral("/Pack1"));
    if (fault == QLatin1String("file"))
        noAccess(site.app() + QStringLiteral("/Pack1/z.map"));
    if (fault == QLatin1String("configuration"))
        noAccess(site.app() + QStringLiteral("/Quillmere.INI"));
    if (fault == QLatin1String("registry file"))
        noAccess(site.prefix() + QStringLiteral("/system.reg"));
    WindowsAboveTheLimit windows(platform::shellUi());
    platform::setShellUi(&windows);
    getrlimit(RLIMIT_NOFILE, &windows.lifted);
    if (fault == QLatin1String("descriptor limit 64")) {
        deepPack(site.app() + QStringLiteral("/Pack1"));
        const rlimit limit{64, windows.lifted.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 3;
    }
    // Ignore in the run-time error message, OK in every other window.
    for (int k = 0; k < 8; ++k)
        answerWith([](QWidget* modal) {
            const QString caption = findButton(modal, QStringLiteral("Ignore"))
                                        ? QStringLiteral("Ignore")
                                        : QStringLiteral("OK");
            if (QWidget* button = findButton(modal, caption))
                QTest::mouseClick(button, Qt::LeftButton);
            else
                QTest::keyClick(modal, Qt::Key_Escape);
        });
    frmMainForm* form = Site::showList({entry("Faulty", "Pack1", "D")});
    QTest::mouseClick(form->cmdInstall, Qt::LeftButton);
    for (const SeenModal& m : seenModals())
        std::fprintf(stderr, "window: [%s] %s\n", qPrintable(m.title),
                     qPrintable(QString(m.text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    for (const QString& f :
         {site.app() + QStringLiteral("/Pack1"), site.app() + QStringLiteral("/Pack1/z.map")})
        QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    clearModalAnswers();
    platform::setShellUi(nullptr);
    return 0;
}

} // namespace

QUILL_CHILD(installOnce, installOnce)

class CauseMessagesTest : public QObject {
    Q_OBJECT
private slots:
    // Each row: what cannot be read, and the window (title and a piece of its text) that says so.
    void messageNamesTheCause_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("window");
        QTest::newRow("unreadable pack folder")
            << "pack folder"
            << "[Error Copying File or Folder] Cannot copy Pack1: Access is denied.";
        QTest::newRow("unreadable file")
            << "file"
            << "[Error Copying File or Folder] Cannot copy z.map: Access is denied.";
        QTest::newRow("unreadable configuration")
            << "configuration"
            << "Quillmere.INI\" could not be read, so every setting took its default: Access is "
               "denied.";
        QTest::newRow("unreadable registry file")
            << "registry file"
            << "system.reg\" could not be read: Access is denied.";
        QTest::newRow("descriptor limit 64")
            << "descriptor limit 64"
            << "[Error Copying File or Folder] Cannot copy d: Too many files are open, so the "
               "system cannot open the file.";
    }
    void messageNamesTheCause() {
        QFETCH(QString, fault);
        QFETCH(QString, window);
        const ChildResult r = runChild("installOnce", 60000, {"QUILL_CAUSE=" + fault});
        QVERIFY2(r.exitStatus == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.output));
        QVERIFY2(r.output.contains(window), qPrintable(window + "\nnot in\n" + r.output));
    }
};

QUILL_TEST(CauseMessagesTest)
#include "CauseMessagesTest.moc"
