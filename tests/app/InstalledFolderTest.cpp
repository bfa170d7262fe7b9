// The folder that players get: this build installed into a fresh prefix with the sample collection
// (`cmake --install` as an author runs it), then the installed program started there as a player
// starts it. On the offscreen platform the window probe (tests/support/probe) notes what the
// program shows and ends it once it is idle; --version and --help are asked with no display.
#include "support/ChildProgram.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

const QString kSampleSource =
    QDir::cleanPath(QStringLiteral(QUILLMERE_TEST_DATA "/../../demo/installation"));

// Runs `cmake --install` of this build into `prefix`, with the extra arguments; "" when it
// succeeded, else what it printed.
QString install(const QString& prefix, const QStringList& extra = {}) {
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(QUILLMERE_CMAKE),
                QStringList{QStringLiteral("--install"), QStringLiteral(QUILLMERE_BUILD_DIR),
                            QStringLiteral("--prefix"), prefix} +
                    extra);
    if (!cmake.waitForFinished(120000) || cmake.exitStatus() != QProcess::NormalExit ||
        cmake.exitCode() != 0)
        return QStringLiteral("cmake --install failed:\n") +
               QString::fromLocal8Bit(cmake.readAll());
    return QString();
}

// A folder's files by relative path with their size and hash; folders by name only (their
// permission bits follow the umask of whoever laid them out).
QMap<QString, QString> filesOf(const QString& folder, const QStringList& without) {
    QMap<QString, QString> tree = treeSnapshot(folder);
    for (auto it = tree.begin(); it != tree.end(); ++it)
        if (it.key().endsWith(QLatin1Char('/')))
            it.value().clear();
    for (const QString& name : without)
        tree.remove(name);
    return tree;
}

QString profileValue(const QString& iniPath, const QByteArray& key) {
    for (const QByteArray& line : readFile(iniPath).split('\n'))
        if (line.startsWith(key + '='))
            return QString::fromUtf8(line.mid(key.size() + 1).trimmed());
    return QString();
}

} // namespace

class InstalledFolderTest : public QObject {
    Q_OBJECT
    QTemporaryDir mFolder; // the players' folder
    QTemporaryDir mAside;  // the Wine prefix, the probe's note, a foreign working folder

    QString exe() const { return mFolder.filePath(QStringLiteral("quillmere")); }

private slots:
    void initTestCase() {
        QVERIFY(mFolder.isValid() && mAside.isValid());
        const QString program = install(mFolder.path());
        QVERIFY2(program.isEmpty(), qPrintable(program));
        QVERIFY2(QFileInfo(exe()).isExecutable(), "the program is not at the folder's top");
        const QString sample =
            install(mFolder.path(), {QStringLiteral("--component"), QStringLiteral("sample")});
        QVERIFY2(sample.isEmpty(), qPrintable(sample));
    }

    // The program and the players' README at the top, beside them the sample collection exactly
    // as it stands in demo/installation (a copy of the program left there by hand excluded), its
    // installer script still executable.
    void laysOutTheFolder() {
        QVERIFY(QFileInfo(exe()).isFile());
        QVERIFY(readFile(mFolder.filePath(QStringLiteral("README.txt"))).contains("WINEPREFIX"));
        QCOMPARE(
            filesOf(mFolder.path(), {QStringLiteral("quillmere"), QStringLiteral("README.txt")}),
            filesOf(kSampleSource, {QStringLiteral("Quillmere")}));
        QVERIFY(QFileInfo(mFolder.filePath(QStringLiteral("setup-glimmerdeep.sh"))).isExecutable());
    }

    // Started in its folder on the offscreen platform, the installed program finds its catalog,
    // configuration and pictures beside itself: its main window alone is shown, with the
    // configured caption and one line per catalog entry, and it ends with 0 once idle.
    void startsOnTheSample() {
        const QString note = mAside.filePath(QStringLiteral("probe.json"));
        QFile::remove(note);
        // The real program takes no test scenario; the probe plugin does the watching.
        const ChildResult run = runChildProgram(
            exe(), QString(), 60000,
            {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
             QStringLiteral("QT_PLUGIN_PATH=" QUILLMERE_BUILD_DIR "/probe-plugins"),
             QStringLiteral("QT_QPA_GENERIC_PLUGINS=quillmereprobe"),
             QStringLiteral("QUILLMERE_PROBE_LOG=") + note,
             QStringLiteral("WINEPREFIX=") + mAside.filePath(QStringLiteral("prefix"))});
        QVERIFY2(run.exitStatus == QProcess::NormalExit && run.exitCode == 0,
                 qPrintable(run.output));

        const QJsonArray windows = QJsonDocument::fromJson(readFile(note)).array();
        const QString seen = QString::fromUtf8(QJsonDocument(windows).toJson());
        QVERIFY2(windows.size() == 1, qPrintable(seen + run.output));
        const QJsonObject main = windows.first().toObject();
        QCOMPARE(main.value(QStringLiteral("class")).toString(), QStringLiteral("frmMainForm"));
        QVERIFY(main.value(QStringLiteral("exposed")).toBool());
        QCOMPARE(main.value(QStringLiteral("title")).toString(),
                 profileValue(mFolder.filePath(QStringLiteral("Quillmere.INI")), "TITLEBAR"));
        const QByteArray catalog =
            readFile(mFolder.filePath(QStringLiteral("inputdat.txt"))).trimmed();
        QCOMPARE(main.value(QStringLiteral("listLines")).toInt(), int(catalog.count('\n')) + 1);
    }

    void answersWithoutDisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("prefix"); // the Wine prefix it is started with
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("expected"); // pieces of the output; the first a pattern
        const QString folder = mFolder.path();
        const QString none = mAside.filePath(QStringLiteral("prefix"));
        const QString sample = QDir::cleanPath(kSampleSource + QStringLiteral("/../wineprefix"));
        // The key as the configuration beside the program names it.
        const QString pathKey =
            profileValue(mFolder.filePath(QStringLiteral("Quillmere.INI")), "PATHKEY");
        const QString key = pathKey.mid(19, pathKey.size() - 24);
        QTest::newRow("--version")
            << QStringList{QStringLiteral("--version")} << none << 0
            << QStringList{QStringLiteral("^Quillmere \\d+\\.\\d+\\.\\d+\\n$")};
        const QStringList help{
            QStringLiteral("^Usage: quillmere \\[--check \\[--game\\] \\[FOLDER\\] \\| --verify "
                           "\\[FOLDER\\] \\| "
                           "--help \\| "
                           "--version\\]\\n"),
            QStringLiteral("here ") + folder + QLatin1Char(':'),
            QStringLiteral("inputdat.txt"),
            QStringLiteral("cover.bmp"),
            QStringLiteral("the value \"Path\" of the registry key that Quillmere.INI\nnames "
                           "(PATHKEY):\n  HKEY_LOCAL_MACHINE\\") +
                key + QLatin1Char('\n'),
            QStringLiteral("$WINEPREFIX, else ~/.wine (now: ") + none + ')',
            QStringLiteral("Now: no levels folder, as there is no Wine prefix at ") + none,
            QStringLiteral("  WINEPREFIX='%1' wine reg add 'HKLM\\%2' /v Path /t REG_SZ /d "
                           "'C:\\Games\\...'\n  WINEPREFIX='%1' wineserver -w\n")
                .arg(none, key),
            QStringLiteral("-h, --help"),
            QStringLiteral("--check [FOLDER]"),
            QStringLiteral("--verify [FOLDER]"),
            QStringLiteral("\n    --game  "),
            QStringLiteral("\nExit status:\n  0  "),
            QStringLiteral("\n  3  the program was ended through Abort")};
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << none << 0 << help;
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << none << 0 << help;
        QTest::newRow("--help after Qt's own arguments")
            << QStringList{QStringLiteral("-style"), QStringLiteral("fusion"),
                           QStringLiteral("--help")}
            << none << 0 << help;
        QTest::newRow("--help with the game found")
            << QStringList{QStringLiteral("--help")} << sample << 0
            << QStringList{QStringLiteral("^Usage: quillmere"),
                           QStringLiteral("Now: the game's folder is C:\\Games\\Lanternfall, so "
                                          "levels go into\n  ") +
                               sample + QStringLiteral("/drive_c/Games/Lanternfall/Levels\n"),
                           QStringLiteral("/d 'C:\\Games\\Lanternfall'\n")};
        // The sample collection is clean: without a prefix the game's side is a note, and counts
        // only with --game; with the sample prefix nothing is missing.
        QTest::newRow("--check without a prefix")
            << QStringList{QStringLiteral("--check")} << none << 0
            << QStringList{QStringLiteral("^Collection "),
                           QStringLiteral("Levels folder: none, as there is no Wine prefix at "),
                           QStringLiteral("(a note, not counted; --check --game counts the game's "
                                          "side).\nNo problems found.\n")};
        QTest::newRow("--check --game without a prefix")
            << QStringList{QStringLiteral("--check"), QStringLiteral("--game")} << none << 1
            << QStringList{QStringLiteral("^game: there is no Wine prefix at [^\\n]*\\n\\n"
                                          "Collection "),
                           QStringLiteral("\n1 problem.\n")};
        QTest::newRow("--check --game with the sample prefix")
            << QStringList{QStringLiteral("--check"), folder, QStringLiteral("--game")} << sample
            << 0
            << QStringList{QStringLiteral("^Collection "),
                           QStringLiteral("\nNo problems found.\n")};
        QTest::newRow("--check with the sample prefix")
            << QStringList{QStringLiteral("--check"), folder} << sample << 0
            << QStringList{QStringLiteral("^Collection [^\\n]*: 20 entries\\.\\n"),
                           QStringLiteral("Levels folder: ") + sample +
                               QStringLiteral("/drive_c/Games/Lanternfall/Levels.\n"),
                           QStringLiteral("\nNo problems found.\n")};
        QTest::newRow("--verify with nothing installed")
            << QStringList{QStringLiteral("--verify"), folder} << sample << 0
            << QStringList{QStringLiteral("^No entry of the collection is installed in ") + sample +
                           QStringLiteral("/drive_c/Games/Lanternfall/Levels\\.\\n$")};
        QTest::newRow("--verify without a prefix")
            << QStringList{QStringLiteral("--verify")} << none << 2
            << QStringList{QStringLiteral("^quillmere: no levels folder to verify, as there is no "
                                          "Wine prefix at ")};
        QTest::newRow("--verify of a folder that is not there")
            << QStringList{QStringLiteral("--verify"), mAside.filePath(QStringLiteral("nothing"))}
            << none << 2 << QStringList{QStringLiteral("^quillmere: the catalog ")};
        QTest::newRow("--check of a folder that is not there")
            << QStringList{QStringLiteral("--check"), mAside.filePath(QStringLiteral("nothing"))}
            << none << 2 << QStringList{QStringLiteral(": no such folder\\n")};
    }

    // With no display at all and a platform that would need one, the answer comes on standard
    // output, and no window is attempted. The folder named is the program's own, not the working
    // folder; nothing in it or in the prefix changes.
    void answersWithoutDisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, prefix);
        QFETCH(int, exitCode);
        QFETCH(QStringList, expected);
        const auto folderBefore = treeSnapshot(mFolder.path());
        const auto prefixBefore = treeSnapshot(prefix);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("WINEPREFIX"), prefix);
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(mAside.path());
        program.start(exe(), arguments);
        QVERIFY(program.waitForFinished(30000));
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == exitCode,
                 qPrintable(QString::number(program.exitCode()) + QLatin1Char('\n') + out + err));
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QVERIFY2(QRegularExpression(expected.first()).match(out).hasMatch(), qPrintable(out));
        for (const QString& piece : expected.mid(1))
            QVERIFY2(out.contains(piece),
                     qPrintable(piece + QStringLiteral(" missing in:\n") + out));
        QCOMPARE(treeSnapshot(mFolder.path()), folderBefore);
        QCOMPARE(treeSnapshot(prefix), prefixBefore);
    }

    // A command line the program does not take opens no window: one line names what is wrong,
    // the usage follows on standard error, and the exit status is 2. An answer that cannot be
    // written (a full device) is a failure too.
    void refusesWhatItDoesNotTake_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error"); // the first line on standard error; "" for none
        QTest::addColumn<bool>("toFullDevice");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--bogus")}
            << QStringLiteral("quillmere: unknown option --bogus") << false;
        QTest::newRow("unknown short option")
            << QStringList{QStringLiteral("-v")} << QStringLiteral("quillmere: unknown option -v")
            << false;
        QTest::newRow("extra argument")
            << QStringList{QStringLiteral("stray")}
            << QStringLiteral("quillmere: unexpected argument \"stray\"; the window takes none")
            << false;
        QTest::newRow("--check a b")
            << QStringList{QStringLiteral("--check"), QStringLiteral("a"), QStringLiteral("b")}
            << QStringLiteral("quillmere: --check takes one FOLDER, not also \"b\"") << false;
        QTest::newRow("--game alone")
            << QStringList{QStringLiteral("--game")}
            << QStringLiteral("quillmere: --game goes with --check") << false;
        QTest::newRow("a toolkit option without its value")
            << QStringList{QStringLiteral("-style")}
            << QStringLiteral("quillmere: Missing value after '-style'.") << false;
        QTest::newRow("-h >/dev/full")
            << QStringList{QStringLiteral("-h")}
            << QStringLiteral("quillmere: cannot write to standard output: No space left on device")
            << true;
        QTest::newRow("--check >/dev/full")
            << QStringList{QStringLiteral("--check")}
            << QStringLiteral("quillmere: cannot write to standard output: No space left on device")
            << true;
    }
    void refusesWhatItDoesNotTake() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QFETCH(bool, toFullDevice);
        if (toFullDevice && !QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("this system has no /dev/full");
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With a platform at hand, a refused command line must still open no window.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("WINEPREFIX"), mAside.filePath(QStringLiteral("prefix")));
        program.setProcessEnvironment(env);
        if (toFullDevice)
            program.setStandardOutputFile(QStringLiteral("/dev/full"));
        program.start(exe(), arguments);
        QVERIFY(program.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 2, qPrintable(err));
        QCOMPARE(err.section(QLatin1Char('\n'), 0, 0), error);
        if (!toFullDevice) {
            QVERIFY(program.readAllStandardOutput().isEmpty());
            QVERIFY2(err.section(QLatin1Char('\n'), 1, 1)
                         .startsWith(QStringLiteral("Usage: quillmere [--check")),
                     qPrintable(err));
        }
    }

    // Started with no display and no platform named, the program says so in one line on standard
    // error and ends with 1, instead of the toolkit's abort.
    void saysWhenThereIsNoDisplay() {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        program.setProcessEnvironment(env);
        program.start(exe(), {});
        QVERIFY(program.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(program.readAllStandardOutput().isEmpty());
        QVERIFY2(QRegularExpression(QStringLiteral("^quillmere: no display to show its window on "
                                                   "\\(DISPLAY and WAYLAND_DISPLAY are not "
                                                   "set\\)[^\\n]*\\n$"))
                     .match(err)
                     .hasMatch(),
                 qPrintable(err));
    }
};

QUILL_TEST(InstalledFolderTest)
#include "InstalledFolderTest.moc"
