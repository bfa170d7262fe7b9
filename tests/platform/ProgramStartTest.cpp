// Starting a program: the exact file, detached, in its own folder; Windows programs through wine.
#include "support/TestRegistry.h"

#include "platform/ProgramFolder.h"
#include "platform/ProgramStart.h"
#include "platform/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Checks how a program file is turned into a command and then started. put writes the files; one
// group of tests compares the program, arguments and working directory that programStartCommand
// works out, and others expect error 53 when there is nothing that can be started. The last test
// really starts a script and reads back what it wrote. All tests share one temporary folder, and
// those that change PATH, WINEPREFIX or the held program folder undo it themselves.
void put(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
} // namespace

class ProgramStartTest : public QObject {
    Q_OBJECT
    QTemporaryDir mDir;

private slots:
    void commands_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        const QString d = mDir.path();
        // A script is its own program with no arguments, and the space in its folder needs no
        // quoting since the parts are kept separate.
        QTest::newRow("script") << d + "/with space/setup.sh" << QByteArray("#!/bin/sh\n")
                                << d + "/with space/setup.sh" << QStringList();
        // The suffix counts in any case, and the file becomes the argument of wine.
        QTest::newRow("exe") << d + "/Setup.EXE" << QByteArray("MZ..") << "wine"
                             << QStringList{d + "/Setup.EXE"};
        // With no suffix to go by, the leading MZ bytes mark it as a Windows program.
        QTest::newRow("PE without suffix")
            << d + "/installer" << QByteArray("MZ\x90") << "wine" << QStringList{d + "/installer"};
        // The contents say nothing here, so the suffix decides. Such a file is opened through
        // wine's start, and /unix lets it take a native path.
        QTest::newRow("msi") << d + "/pack.msi" << QByteArray("x") << "wine"
                             << QStringList{"start", "/unix", d + "/pack.msi"};
        QTest::newRow("bat") << d + "/go.bat" << QByteArray("x") << "wine"
                             << QStringList{"start", "/unix", d + "/go.bat"};
    }
    void commands() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        put(file, bytes);
        // A program path as the program builds it: its own folder, then backslashes (a path
        // rooted with a backslash would lie on drive C:).
        QString rest = file.mid(mDir.path().size());
        rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
        const QString programPath = mDir.path() + rest;
        const platform::ProgramCommand c = platform::programStartCommand(programPath);
        QCOMPARE(c.program, program);
        QCOMPARE(c.arguments, arguments);
        QCOMPARE(c.workingDirectory, QFileInfo(file).absolutePath());
    }

    void missingFileIsError53() {
        // A missing file, a folder and a null name must all end the same way.
        for (const QString& name : {mDir.path() + "/nothing.exe", mDir.path(), QString()}) {
            try {
                platform::startProgram(name);
                QFAIL("no error");
            } catch (const platform::RuntimeError& e) {
                QCOMPARE(e.number(), 53);
            }
        }
    }

    // Beneath the held program folder, an installer is the file that lies there: a link that
    // leads out of the folder names none.
    void installerLeadingOutOfTheHeldFolderIsError53() {
        QTemporaryDir outside;
        // Both scripts are executable and alike, so only where the file lies can make the
        // difference.
        put(outside.path() + QStringLiteral("/elsewhere.sh"), "#!/bin/sh\n", true);
        put(mDir.path() + QStringLiteral("/held/setup.sh"), "#!/bin/sh\n", true);
        QVERIFY(QFile::link(outside.path() + QStringLiteral("/elsewhere.sh"),
                            mDir.path() + QStringLiteral("/held/out.sh")));
        QVERIFY(platform::holdProgramFolder(mDir.path() + QStringLiteral("/held")));
        const auto release = qScopeGuard([] { platform::releaseProgramFolder(); });
        // Shows first that a file inside the held folder is accepted, so the error below comes
        // from the link.
        QCOMPARE(
            platform::programStartCommand(mDir.path() + QStringLiteral("/held\\setup.sh")).program,
            mDir.path() + QStringLiteral("/held/setup.sh"));
        try {
            platform::programStartCommand(mDir.path() + QStringLiteral("/held\\out.sh"));
            QFAIL("no error");
        } catch (const platform::RuntimeError& e) {
            QCOMPARE(e.number(), 53);
        }
    }

    void windowsProgramWithoutWineIsError53() {
        put(mDir.path() + QStringLiteral("/Setup.exe"), "MZ");
        const QByteArray path = qgetenv("PATH");
        // The folder named here does not exist, so no wine can be found even where one is
        // installed.
        qputenv("PATH", QFile::encodeName(mDir.path() + QStringLiteral("/no-wine-here")));
        const bool installed = platform::wineInstalled();
        int number = 0;
        try {
            platform::startProgram(mDir.path() + QStringLiteral("/Setup.exe"));
        } catch (const platform::RuntimeError& e) {
            number = e.number();
        }
        qputenv("PATH", path);
        // The checks wait until PATH is restored, because a failing one returns at once and would
        // leave the changed PATH to later tests.
        QVERIFY(!installed);
        QCOMPARE(number, 53);
    }

    void startsDetachedInItsFolder() {
        const QString script = mDir.path() + QStringLiteral("/run dir/note.sh");
        // The script writes to a relative name, so here.txt lands beside it only if it was started
        // in its own folder. The second line shows that the environment is passed on.
        put(script, "#!/bin/sh\npwd > here.txt\necho \"$WINEPREFIX\" >> here.txt\n", true);
        qputenv("WINEPREFIX", "/some/prefix");
        QVERIFY(platform::startProgram(script) > 0);
        // The started process has its own copy of the environment, so the variable can go at once.
        qunsetenv("WINEPREFIX");
        const QString out = mDir.path() + QStringLiteral("/run dir/here.txt");
        // The script runs detached, so its output file is the only sign of progress; it is polled
        // for up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(out).size() > 0 && QFile(out).open(QIODevice::ReadOnly),
                                 5000);
        // The file is already non-empty after pwd; the pause gives echo time to add the second
        // line.
        QTest::qWait(50);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 QFileInfo(script).absolutePath() + QStringLiteral("\n/some/prefix\n"));
    }
};

QUILL_TEST(ProgramStartTest)
#include "ProgramStartTest.moc"
