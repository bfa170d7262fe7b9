// The program's shell windows answer while an operation's work runs: the work on a thread of its
// own, the event loop turning on the windows' thread while the work is held, every call of the
// windows made on their thread (and what the work's end tells the user besides); and where the
// windows cannot be served so (silenced, a stand-in acting in step with the work, none) the work on
// the caller's thread as before.
#include "support/ModalAnswer.h"
#include "support/TestRegistry.h"

#include "platform/Batch.h"
#include "platform/ShellTestKit.h"
#include "platform/gui/ShellWindows.h"
#include "platform/shell/Descriptor.h"
#include "platform/shell/FreeSpace.h"
#include "platform/shell/NameIndex.h"
#include "platform/shell/WindowRelay.h"

#include <QApplication>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <fcntl.h>

using namespace shelltest;
using platform::ShellUi;

namespace {

bool onTheWindowsThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The program's windows, noting the thread each question and error message is shown on.
struct NotingWindows : ShellWindows {
    QList<bool> onWindowsThread;
    Answer ask(const QString& title, const QString& text, bool toAll) override {
        onWindowsThread << onTheWindowsThread();
        return ShellWindows::ask(title, text, toAll);
    }
    void showError(const QString& title, const QString& text) override {
        onWindowsThread << onTheWindowsThread();
        ShellWindows::showError(title, text);
    }
};

} // namespace

class ShellEventLoopTest : public QObject {
    Q_OBJECT

private slots:
    void init() { testsupport::clearModalAnswers(); }
    void cleanup() {
        platform::setShellUi(nullptr);
        platform::shell::setFreeSpaceFigure({});
        ShellWindows::setProgressDelay(500);
        testsupport::failOnUnusedAnswers();
    }

    // A copy over a file, held where it measures the room on the disk until the loop has turned
    // a few times; then it asks whether to replace the file. The loop's handlers match names in
    // the folder the copy matches its target in, as the list's marks do.
    void theLoopTurnsWhileTheWorkIsHeld_data() {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("aside");
        QTest::newRow("the program's windows") << "program" << 0 << true;
        QTest::newRow("progress silenced") << "program" << int(platform::FOF_SILENT) << false;
        QTest::newRow("a stand-in in step with the work") << "stand-in" << 0 << false;
        QTest::newRow("no windows") << "none" << 0 << false;
    }
    void theLoopTurnsWhileTheWorkIsHeld() {
        QFETCH(QString, windows);
        QFETCH(int, flags);
        QFETCH(bool, aside);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        const QString dest = dir.filePath(QStringLiteral("dest"));
        put(src + QStringLiteral("/a.txt"), "new");
        put(dest + QStringLiteral("/sub/a.txt"), "old");
        TestScope scope(src, dest);
        NotingWindows program;
        RecordingShellUi standIn;
        if (windows == QLatin1String("program"))
            platform::setShellUi(&program);
        else if (windows == QLatin1String("stand-in"))
            platform::setShellUi(&standIn);
        ShellWindows::setProgressDelay(0);

        std::atomic<bool> held{false};
        std::atomic<bool> heldOnWindowsThread{false};
        bool released = false;
        QSemaphore release;
        platform::shell::setFreeSpaceFigure([&](int) -> qint64 {
            heldOnWindowsThread = onTheWindowsThread();
            // On the windows' thread nothing would turn the loop: the work is not held there.
            if (!heldOnWindowsThread) {
                held = true;
                released = release.tryAcquire(1, 60000);
                held = false;
            }
            return -1;
        });
        const platform::Batch batch; // the folder's names indexed, as in a click
        const platform::shell::UniqueFd destFolder(
            ::open(QFile::encodeName(dest).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        int turnsWhileHeld = 0;
        QTimer beat;
        beat.setInterval(0);
        connect(&beat, &QTimer::timeout, [&] {
            platform::shell::matchName(destFolder.get(), "A.TXT");
            if (held && ++turnsWhileHeld == 3)
                release.release();
        });
        beat.start();
        if (windows == QLatin1String("program"))
            testsupport::answerClick(QStringLiteral("Yes"));
        // What follows the operation in its work (an install's record) runs on the work's
        // thread, and what it tells the user on the windows' thread, while the work waits.
        std::optional<bool> endOnWindowsThread;
        QList<bool> toldOnWindowsThread;
        platform::EntryInstall install;
        install.set = true;
        install.afterWork = [&](bool completed) {
            QVERIFY(completed);
            endOnWindowsThread = onTheWindowsThread();
            platform::shell::WindowRelay::onWindowsThread(
                [&] { toldOnWindowsThread << onTheWindowsThread(); });
        };
        scope.scope.setEntryInstall(install);
        Op op;
        // The target named in other letters: the work matches it in the index the loop uses.
        const int32_t result =
            op.run(platform::FO_COPY, {src + QStringLiteral("\\*.*")},
                   {dest + QStringLiteral("/SUB")}, uint16_t(flags), &scope.scope);
        beat.stop();
        QCOMPARE(result, 0);
        QCOMPARE(get(dest + QStringLiteral("/sub/a.txt")), QByteArray("new"));
        QCOMPARE(!heldOnWindowsThread, aside);
        QCOMPARE(released, aside);
        QCOMPARE(turnsWhileHeld, aside ? 3 : 0);
        QCOMPARE(endOnWindowsThread, std::optional<bool>(!aside));
        QCOMPARE(toldOnWindowsThread, QList<bool>{true});
        if (windows == QLatin1String("program"))
            QCOMPARE(program.onWindowsThread, QList<bool>{true});
        else if (windows == QLatin1String("stand-in"))
            QCOMPARE(standIn.events.filter(QStringLiteral("ask:")).size(), 1);
    }

    // An error of the work is shown on the windows' thread, and the caller gets the work's result.
    void anErrorIsShownOnTheWindowsThread() {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        const QString dest = dir.filePath(QStringLiteral("dest"));
        QDir().mkpath(src);
        QDir().mkpath(dest);
        TestScope scope(src, dest);
        NotingWindows program;
        platform::setShellUi(&program);
        testsupport::answerClick(QStringLiteral("OK"));
        Op op;
        const int32_t result = op.run(platform::FO_COPY, {src + QStringLiteral("/missing.txt")},
                                      {dest}, kDefaults, &scope.scope);
        QCOMPARE(result, platform::SHERR_FILE_NOT_FOUND);
        QCOMPARE(program.onWindowsThread, QList<bool>{true});
        QCOMPARE(int(testsupport::seenModals().size()), 1);
        QVERIFY2(testsupport::seenModals().front().title.startsWith(QStringLiteral("Error")),
                 qPrintable(testsupport::seenModals().front().title));
    }
};

QUILL_TEST(ShellEventLoopTest)
#include "ShellEventLoopTest.moc"
