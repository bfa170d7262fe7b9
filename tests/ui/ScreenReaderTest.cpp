// What a screen reader hears, read over AT-SPI as a desktop's screen reader reads it (not only
// through the toolkit's own accessibility interface): the program's windows are shown on a
// private X server, with a private session bus and the desktop's accessibility bus on it, and a
// pyatspi script dumps what it finds. Skips where any of these cannot be had.
#include "platform/ShellTestKit.h"
#include "support/ChildProgram.h"
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"
#include "ui/InstallFixture.h"

#include "platform/gui/ShellWindows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace testsupport;

namespace {

// The main window with an entry installed through Install, then the copy of that entry's pack
// over its installed folder, held by the question whether to replace the file: the progress window
// stays open with the file it is at. The child says "ready" once the question is up, and stays
// until killed.
int screenReaderWindows() {
    resetProgram();
    installfixture::Site site;
    site.setUp(installfixture::Site::standardConfig());
    writeFile(site.app() + QStringLiteral("/Castle/bulk/f00932.dat"), "level");
    frmMainForm* f =
        installfixture::Site::showList({installfixture::entry("Castle Run", "Castle", "D"),
                                        installfixture::entry("Frost Spire", "FrostSpire", "D")});
    f->setWindowTitle(QStringLiteral("Lanternfall Levels"));
    f->show();
    // Castle Run installed as a player installs it; its pack's file is then in the levels folder.
    f->lstName->setCurrentRow(0);
    f->cmdInstall->click();
    SHELL_InstallWindows();
    ShellWindows::setProgressDelay(0);
    QTimer::singleShot(500, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    shelltest::TestScope scope(site.app(), site.levels());
    shelltest::Op op;
    op.run(platform::FO_COPY, {site.app() + QStringLiteral("/Castle\\*.*")},
           {site.levels() + QStringLiteral("/Castle")}, platform::FOF_NOCONFIRMMKDIR, &scope.scope);
    return 0;
}

} // namespace
QUILL_CHILD(screenReaderWindows, screenReaderWindows)

class ScreenReaderTest : public QObject {
    Q_OBJECT
    QProcess mServer; // the X server
    QProcess mBus;    // the session bus
    QProcessEnvironment mEnv;
    QTemporaryDir mRoot;

    static QString tool(const QString& name, const QStringList& elsewhere = {}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
        for (const QString& path : elsewhere)
            if (QFileInfo(path).isExecutable())
                return path;
        return QString();
    }

    static void stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

private slots:
    void initTestCase() {
        const QString xvfb = tool(QStringLiteral("Xvfb"));
        const QString dbus = tool(QStringLiteral("dbus-daemon"));
        if (xvfb.isEmpty() || dbus.isEmpty() ||
            tool(QStringLiteral("at-spi-bus-launcher"),
                 {QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                  QStringLiteral("/usr/lib/at-spi2-core/at-spi-bus-launcher")})
                .isEmpty())
            QSKIP("no Xvfb, dbus-daemon or at-spi2-core here");
        QProcess probe;
        probe.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
        if (!probe.waitForFinished(20000) || probe.exitCode() != 0)
            QSKIP("no python3-pyatspi here");

        mServer.start(xvfb,
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QString display;
        for (int k = 0; k < 100 && display.isEmpty() && mServer.state() != QProcess::NotRunning;
             ++k) {
            mServer.waitForReadyRead(100);
            display = QString::fromLatin1(mServer.readAllStandardOutput()).trimmed();
        }
        if (display.isEmpty())
            QSKIP("the X server did not start");
        mBus.start(dbus, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")});
        QString address;
        for (int k = 0; k < 100 && !address.contains(QLatin1Char('\n')) &&
                        mBus.state() != QProcess::NotRunning;
             ++k) {
            mBus.waitForReadyRead(100);
            address += QString::fromLatin1(mBus.readAllStandardOutput());
        }
        if (address.trimmed().isEmpty())
            QSKIP("no session bus could be started");

        QVERIFY(mRoot.isValid());
        mEnv = QProcessEnvironment::systemEnvironment();
        mEnv.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
        mEnv.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address.trimmed());
        mEnv.remove(QStringLiteral("WAYLAND_DISPLAY"));
        mEnv.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    }

    void cleanupTestCase() {
        stop(mBus);
        stop(mServer);
    }

    // The main window is a frame named by its caption, each line of the list is read with its
    // state, and the progress window names the file it is at by its path inside the pack.
    void theWindowsAsAScreenReaderHearsThem() {
        QProcess child;
        QProcessEnvironment env = mEnv;
        env.insert(QStringLiteral("QUILLMERE_TEST_CHILD"), QStringLiteral("screenReaderWindows"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        // Under AddressSanitizer: the X keyboard library that the xcb platform loads reads a
        // counted name with strndup past its end (a fault of the system library, not ours), which
        // the sanitizer's checking strndup would end the child for.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                           QStringLiteral(":intercept_strndup=0"));
        // The child's own temporary folders lie in ours, which goes when the test ends, as the
        // child is ended by force.
        QVERIFY(QDir().mkpath(mRoot.filePath(QStringLiteral("tmp"))));
        env.insert(QStringLiteral("TMPDIR"), mRoot.filePath(QStringLiteral("tmp")));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        const auto cleanup = qScopeGuard([&] { stop(child); });
        QString said;
        for (int k = 0; k < 300 && !said.contains(QStringLiteral("ready\n")) &&
                        child.state() != QProcess::NotRunning;
             ++k) {
            child.waitForReadyRead(100);
            said += QString::fromLocal8Bit(child.readAll());
        }
        QVERIFY2(said.contains(QStringLiteral("ready\n")), qPrintable(said));

        QProcess dump;
        dump.setProcessEnvironment(mEnv);
        dump.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(QUILLMERE_TEST_DATA "/../support/atspi-dump.py"),
                    QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                    QStringLiteral("20"), QStringLiteral("Lanternfall Levels"),
                    QStringLiteral("Confirm File Replace")});
        QVERIFY(dump.waitForFinished(60000));
        const QString tree = QString::fromLocal8Bit(dump.readAllStandardOutput());
        QVERIFY2(dump.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(dump.readAllStandardError()) + tree));
        QStringList lines;
        for (const QString& line : tree.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.trimmed();

        for (const QString& expected :
             {QStringLiteral("frame|Lanternfall Levels|"),
              QStringLiteral("list item|Castle Run, installed in Levels\\Castle|installed in "),
              QStringLiteral("list item|Frost Spire|"), QStringLiteral("progress bar|Progress|"),
              QStringLiteral("push button|Cancel|")})
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [&](const QString& line) { return line.startsWith(expected); }),
                     qPrintable(expected + QStringLiteral(" not heard in:\n") + tree));
        // The file the copy is at, by its path inside the pack, never by the pack's whole path.
        const bool named = lines.contains(QStringLiteral("label|bulk|")) ||
                           lines.contains(QStringLiteral("label|bulk/f00932.dat|"));
        QVERIFY2(named, qPrintable(tree));
        QVERIFY2(!tree.contains(QStringLiteral("/Castle/bulk")), qPrintable(tree));
    }
};

QUILL_TEST(ScreenReaderTest)
#include "ScreenReaderTest.moc"
