// The marks of the list: which folder entries lie in the game's levels folder and in what state,
// worked out silently from the configuration and the Wine prefix, looked up once per entry and
// refresh.
#include "../ui/InstallFixture.h"
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "errors/LibErr_ErrorLibrary.h"
#include "fileops/INS_InstalledMarks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>

using namespace testsupport;
using installfixture::entry;
using installfixture::Site;

namespace {

// Whether the entry's line carries a mark (any state: a folder without a record of its own is
// marked as present).
bool marked(CInstalledMarks& marks, const CatalogRecord& record) {
    return marks.markOf(record) != REC_MarkState::None;
}

const QByteArray kGame = "\"Path\"=\"C:\\\\Games\\\\Example\"";

// Creates folders below the game folder; "A=>B" makes A a link to the folder B below the root.
void layOut(const Site& site, const QStringList& folders) {
    for (const QString& item : folders) {
        const qsizetype arrow = item.indexOf(QStringLiteral("=>"));
        if (arrow < 0) {
            QVERIFY(QDir().mkpath(site.game() + QLatin1Char('/') + item));
            continue;
        }
        const QString target = site.root.path() + QLatin1Char('/') + item.mid(arrow + 2);
        const QString link = site.game() + QLatin1Char('/') + item.left(arrow);
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QDir().mkpath(QFileInfo(link).path()));
        QVERIFY(QFile::link(target, link));
    }
}

QWidget* visibleMessageBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

class InstalledMarksTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetProgram();
        INS_InstalledMarks().refresh();
    }
    void cleanup() {
        resetProgram();
        INS_InstalledMarks().refresh();
        qunsetenv("WINEPREFIX");
    }

    void marksWhatLiesInTheLevelsFolder_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("registry");
        QTest::addColumn<bool>("prefix"); // false: WINEPREFIX names a missing folder
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("folders"); // below the game folder
        QTest::addColumn<QString>("folder");      // the mark's folder below the game folder
        const QByteArray standard = Site::standardConfig();
        const QStringList pack1{QStringLiteral("Levels/Pack1")};

        QTest::newRow("installed") << standard << kGame << true << "Pack1"
                                   << "D" << pack1 << "Levels/Pack1";
        QTest::newRow("not installed") << standard << kGame << true << "Pack1"
                                       << "D" << QStringList{"Levels/Pack2"} << "";
        QTest::newRow("folder in another letter case")
            << standard << kGame << true << "Pack1"
            << "D" << QStringList{"Levels/PACK1"} << "Levels/PACK1";
        QTest::newRow("levels name in another letter case")
            << QByteArray("PATHKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Game\\Path\r\n"
                          "LEVELS=LEVELS\r\n")
            << kGame << true << "pack1"
            << "D" << pack1 << "Levels/Pack1";
        QTest::newRow("a folder deeper down")
            << standard << kGame << true << "Set\\Pack1"
            << "D" << QStringList{"Levels/Set/Pack1"} << "Levels/Set/Pack1";
        QTest::newRow("installer of its own") << standard << kGame << true << "Pack1"
                                              << "I" << pack1 << "";
        QTest::newRow("method d is not D") << standard << kGame << true << "Pack1"
                                           << "d" << pack1 << "";
        QTest::newRow("method with a space") << standard << kGame << true << "Pack1"
                                             << "D " << pack1 << "";

        // Packages that the install checks refuse, each naming a folder that does exist.
        QTest::newRow("empty package") << standard << kGame << true << ""
                                       << "D" << pack1 << "";
        QTest::newRow("climbing out") << standard << kGame << true << ".."
                                      << "D" << pack1 << "";
        QTest::newRow("climbing out deeper") << standard << kGame << true << "Pack1\\..\\..\\Levels"
                                             << "D" << pack1 << "";
        QTest::newRow("drive-qualified")
            << standard << kGame << true << "C:\\Games\\Example\\Levels\\Pack1"
            << "D" << pack1 << "";
        QTest::newRow("absolute") << standard << kGame << true << "\\Games"
                                  << "D" << pack1 << "";
        QTest::newRow("own folder is a link elsewhere")
            << standard << kGame << true << "Pack1"
            << "D" << QStringList{"Levels/Pack1=>outside"} << "";

        // No levels folder to look in: nothing marked, nothing shown.
        QTest::newRow("no PATHKEY") << QByteArray("LEVELS=Levels\r\n") << kGame << true << "Pack1"
                                    << "D" << pack1 << "";
        QTest::newRow("PATHKEY too short to cut")
            << QByteArray("PATHKEY=HKLM\\Path\r\nLEVELS=Levels\r\n") << kGame << true << "Pack1"
            << "D" << pack1 << "";
        QTest::newRow("PATHKEY of 20 characters")
            << QByteArray("PATHKEY=HKEY_LOCAL_MACHINE\\X\r\nLEVELS=Levels\r\n") << kGame << true
            << "Pack1"
            << "D" << pack1 << "";
        QTest::newRow("no configuration file") << QByteArray() << kGame << true << "Pack1"
                                               << "D" << pack1 << "";
        QTest::newRow("no Wine prefix") << standard << kGame << false << "Pack1"
                                        << "D" << pack1 << "";
        QTest::newRow("no registry value")
            << standard << QByteArray("\"Other\"=\"C:\\\\Games\"") << true << "Pack1"
            << "D" << pack1 << "";
        QTest::newRow("empty registry value")
            << standard << QByteArray("\"Path\"=\"\"") << true << "Pack1"
            << "D" << pack1 << "";
        QTest::newRow("game folder missing")
            << standard << QByteArray("\"Path\"=\"C:\\\\Games\\\\Gone\"") << true << "Pack1"
            << "D" << pack1 << "";
        QTest::newRow("drive the prefix does not know")
            << standard << QByteArray("\"Path\"=\"Q:\\\\Games\\\\Example\"") << true << "Pack1"
            << "D" << pack1 << "";
        QTest::newRow("levels folder missing")
            << QByteArray("PATHKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Game\\Path\r\n") << kGame
            << true << "Pack1"
            << "D" << pack1 << "";
    }
    void marksWhatLiesInTheLevelsFolder() {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, registry);
        QFETCH(bool, prefix);
        QFETCH(QString, package);
        QFETCH(QString, method);
        QFETCH(QStringList, folders);
        QFETCH(QString, folder);
        Site site;
        site.setUp(config, registry);
        if (config.isEmpty())
            QVERIFY(QFile::remove(site.app() + QStringLiteral("/Quillmere.INI")));
        if (!prefix)
            qputenv("WINEPREFIX", (site.root.path() + QStringLiteral("/no-prefix")).toLocal8Bit());
        layOut(site, folders);
        // A window opened on the way would take this answer and be recorded.
        answerKey(Qt::Key_Escape);

        CInstalledMarks& marks = INS_InstalledMarks();
        const CatalogRecord record = entry(QStringLiteral("Entry"), package, method);
        const QString expected =
            folder.isEmpty() ? QString() : site.game() + QLatin1Char('/') + folder;
        QCOMPARE(marks.folderOf(record), expected);
        QCOMPARE(marked(marks, record), !folder.isEmpty());

        QApplication::processEvents();
        QVERIFY(seenModals().empty());
        QCOMPARE(pendingAnswers(), 1);
        QVERIFY(!visibleMessageBox());
        QCOMPARE(giLastErrorAction, int16_t{0});
        clearModalAnswers();
    }

    // Answers are kept for the run of the list: a folder that appears or goes afterwards shows
    // after the refresh only. The levels folder is worked out once, each Package looked up once.
    void keepsAnswersUntilTheRefresh() {
        Site site;
        site.setUp(Site::standardConfig());
        layOut(site, {QStringLiteral("Levels/Pack1")});
        CInstalledMarks& marks = INS_InstalledMarks();
        const CatalogRecord first = entry(QStringLiteral("First"), QStringLiteral("Pack1"), "D");
        const CatalogRecord second = entry(QStringLiteral("Second"), QStringLiteral("Pack2"), "D");
        const CatalogRecord twin = entry(QStringLiteral("Twin"), QStringLiteral("Pack1"), "D");
        const CatalogRecord own = entry(QStringLiteral("Own"), QStringLiteral("Setup"), "I");
        for (int round = 0; round < 3; ++round) {
            QVERIFY(marked(marks, first));
            QVERIFY(!marked(marks, second));
            QVERIFY(marked(marks, twin));
            QVERIFY(!marked(marks, own));
        }
        QCOMPARE(marks.lookupCount(), 2);
        QCOMPARE(marks.resolutionCount(), 1);

        QVERIFY(QDir(site.levels() + QStringLiteral("/Pack1")).removeRecursively());
        layOut(site, {QStringLiteral("Levels/Pack2")});
        QVERIFY(marked(marks, first));
        QVERIFY(!marked(marks, second));

        marks.refresh();
        QCOMPARE(marks.lookupCount(), 0);
        QVERIFY(!marked(marks, first));
        QVERIFY(marked(marks, second));
        QCOMPARE(marks.resolutionCount(), 1);
    }

    // The configuration and the registry are read again at the refresh, as Install reads them.
    void refreshReadsTheConfigurationAgain() {
        Site site;
        site.setUp(QByteArray("LEVELS=Levels\r\n"));
        layOut(site, {QStringLiteral("Levels/Pack1")});
        CInstalledMarks& marks = INS_InstalledMarks();
        const CatalogRecord record = entry(QStringLiteral("First"), QStringLiteral("Pack1"), "D");
        QVERIFY(!marked(marks, record));
        writeFile(site.app() + QStringLiteral("/Quillmere.INI"),
                  "[RegPath]\r\n" + Site::standardConfig());
        QVERIFY(!marked(marks, record));
        marks.refresh();
        QVERIFY(marked(marks, record));
    }

    // The four states through the program's own resolution: a folder with the pack's names and
    // sizes is taken as installed and recorded (so it stays installed once the pack changes); one
    // that differs is present without a record; a changed one after that, and an incomplete one.
    void marksTellTheFourStates() {
        Site site;
        site.setUp(Site::standardConfig());
        writeFile(site.app() + QStringLiteral("/Pack1/a.map"), "map a");
        writeFile(site.app() + QStringLiteral("/Pack2/b.map"), "map b");
        writeFile(site.levels() + QStringLiteral("/Pack1/a.map"), "map A");
        writeFile(site.levels() + QStringLiteral("/Pack2/b.map"), "other map b");
        CInstalledMarks& marks = INS_InstalledMarks();
        const CatalogRecord first = entry(QStringLiteral("First"), QStringLiteral("Pack1"), "D");
        const CatalogRecord second = entry(QStringLiteral("Second"), QStringLiteral("Pack2"), "D");
        QCOMPARE(marks.markOf(first), REC_MarkState::Installed);
        QCOMPARE(marks.markOf(second), REC_MarkState::Foreign);
        QVERIFY(REC_Store(QDir::cleanPath(site.levels())).state(QStringLiteral("Pack1")));
        writeFile(site.app() + QStringLiteral("/Pack1/a.map"), "a longer map");
        marks.refresh();
        QCOMPARE(marks.markOf(first), REC_MarkState::Installed);
        writeFile(site.levels() + QStringLiteral("/Pack1/save.sav"), "saved");
        marks.refresh();
        QCOMPARE(marks.markOf(first), REC_MarkState::Changed);
        QVERIFY(REC_Store(QDir::cleanPath(site.levels())).markIncomplete(QStringLiteral("Pack1")));
        marks.refresh();
        QCOMPARE(marks.markOf(first), REC_MarkState::Incomplete);
        QVERIFY(REC_Store(QDir::cleanPath(site.levels())).remove(QStringLiteral("Pack1")));
    }
};

QUILL_TEST(InstalledMarksTest)
#include "InstalledMarksTest.moc"
