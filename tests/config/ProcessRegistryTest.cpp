// GEN_ProcessRegistry: the registry location cut out of PATHKEY, the game path read there, the
// levels name, and the two directories it leaves behind.
#include "../ui/InstallFixture.h"
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "config/GEN_ProcessRegistry.h"
#include "errors/LibErr_ErrorLibrary.h"

#include <QTest>

using namespace testsupport;
using installfixture::entry;
using installfixture::Site;

// Each test builds a site with an INI file and registry text, shows a list of entries and calls
// GEN_ProcessRegistry. It then checks the returned install method, the two global directories and
// the error messages answered on the way.
class ProcessRegistryTest : public QObject {
    Q_OBJECT
private slots:
    void init() { resetProgram(); }
    // WINEPREFIX belongs to the whole process, so it is removed here to keep a later test from
    // reading this test's registry.
    void cleanup() {
        resetProgram();
        qunsetenv("WINEPREFIX");
    }

    void composesTheDirectories_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("registry");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("levels");
        // Two layers of escapes are at work. After the C++ literal the text still has doubled
        // backslashes, as registry files require, and the value read is C:\Games\Example.
        const QByteArray game = "\"Path\"=\"C:\\\\Games\\\\Example\"";
        // The two cuts take 5 and 19 characters, so 45 - 24 leaves the 21 of
        // "SOFTWARE\Example\Game".
        QTest::newRow("45 characters")
            << QByteArray("PATHKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Game\\Path\r\n"
                          "LEVELS=Levels\r\n")
            << game << QStringList() << "C:\\Games\\Example\\Levels\\Pack1";
        // "Exe1" is as long as "Path", so the same five characters go and the same key remains.
        // The name in PATHKEY plays no part in what is read there.
        QTest::newRow("another value name still reads Path")
            << QByteArray("PATHKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Game\\Exe1\r\n"
                          "LEVELS=Levels\r\n")
            << game << QStringList() << "C:\\Games\\Example\\Levels\\Pack1";
        // "HKEY_CURRENT_USER\" is only 18 characters long, so the fixed cut of 19 also takes the S
        // of SOFTWARE. The registry text opens a key with that shortened name, which shows where
        // the read really goes.
        QTest::newRow("another hive loses 19 characters")
            << QByteArray("PATHKEY=HKEY_CURRENT_USER\\SOFTWARE\\Example\\Game\\Path\r\n"
                          "LEVELS=Levels\r\n")
            << QByteArray("[OFTWARE\\\\Example\\\\Game] 1\n\"Path\"=\"C:\\\\Cut\"") << QStringList()
            << "C:\\Cut\\Levels\\Pack1";
        QTest::newRow("exactly 24 characters: empty sub-key")
            << QByteArray("PATHKEY=HKEY_LOCAL_MACHINE\\\\Path\r\nLEVELS=Levels\r\n") << game
            << QStringList() << "\\Levels\\Pack1";
        // With the 9 characters of NOPATHKEY the first cut works and only the second fails, so one
        // message is answered. The game path stays empty and the directory begins with a
        // backslash.
        QTest::newRow("NOPATHKEY, Ignore") << QByteArray("LEVELS=Levels\r\n") << game
                                           << QStringList{"Ignore"} << "\\Levels\\Pack1";
        // With 4 characters both cuts would need a negative length (4 - 5 and 4 - 24), so there
        // are two messages.
        QTest::newRow("4 characters, Ignore twice")
            << QByteArray("PATHKEY=HKLM\r\nLEVELS=Levels\r\n") << game
            << QStringList{"Ignore", "Ignore"} << "\\Levels\\Pack1";
        // The separators are added whether or not the part between them is empty, hence the
        // doubled backslash.
        QTest::newRow("LEVELS empty gives two backslashes")
            << QByteArray("PATHKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Game\\Path\r\n"
                          "LEVELS=\r\n")
            << game << QStringList() << "C:\\Games\\Example\\\\Pack1";
        QTest::newRow("LEVELS missing")
            << QByteArray("PATHKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Game\\Path\r\n") << game
            << QStringList() << "C:\\Games\\Example\\NOLEVELS\\Pack1";
        // The dword 0x7b is 123, and its decimal digits become the game path.
        QTest::newRow("number gives its digits")
            << QByteArray("PATHKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Game\\Path\r\n"
                          "LEVELS=Levels\r\n")
            << QByteArray("\"Path\"=dword:0000007b") << QStringList() << "123\\Levels\\Pack1";
        // Neither a missing key here nor a missing value in the next row brings up a message. Both
        // just leave the game path empty.
        QTest::newRow("missing key gives an empty game path")
            << QByteArray("PATHKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Gone\\Path\r\n"
                          "LEVELS=Levels\r\n")
            << game << QStringList() << "\\Levels\\Pack1";
        QTest::newRow("missing value gives an empty game path")
            << QByteArray("PATHKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Game\\Path\r\n"
                          "LEVELS=Levels\r\n")
            << QByteArray("\"Other\"=\"x\"") << QStringList() << "\\Levels\\Pack1";
    }
    void composesTheDirectories() {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, registry);
        QFETCH(QStringList, answers);
        QFETCH(QString, levels);
        Site site;
        site.setUp(config, registry);
        Site::showList({entry("First", "Pack1", "D")});
        // The answers are queued before the call, because the messages are modal and appear while
        // GEN_ProcessRegistry is still running.
        answerClicks(answers);
        QCOMPARE(GEN_ProcessRegistry(), QStringLiteral("D"));
        // Rows with no answers thus also prove that no message appeared.
        QCOMPARE(int(seenModals().size()), int(answers.size()));
        for (const SeenModal& m : seenModals()) {
            QCOMPARE(m.title, QStringLiteral("Program Runtime Error"));
            QVERIFY(m.text.contains(QStringLiteral("GEN_ProcessRegistry")));
            QVERIFY(m.text.contains(QStringLiteral("Invalid procedure call or argument")));
        }
        // The parts are game path, levels name and the entry's package, joined by backslashes. The
        // other directory uses the program's own folder and the package, so it is the same for
        // every row, whatever the registry held.
        QCOMPARE(gsLevelsDirectory, levels);
        QCOMPARE(gsFromToDirectory, site.app() + QStringLiteral("\\Pack1"));
        // The procedure stack must be back at zero even when errors were ignored on the way.
        QCOMPARE(glProcStackCount, 0);
    }

    void twoCallsLeaveTheSecondEntry() {
        Site site;
        site.setUp(Site::standardConfig());
        frmMainForm* form =
            Site::showList({entry("First", "Pack1", "D"), entry("Second", "Setup.exe", "P")});
        QCOMPARE(GEN_ProcessRegistry(), QStringLiteral("D"));
        // The first call ran without a selection made here, so it used the first row. Moving to
        // row 1 must change the returned method and both directories, with nothing of "Pack1" left
        // in them.
        form->lstName->setCurrentRow(1);
        QCOMPARE(GEN_ProcessRegistry(), QStringLiteral("P"));
        QCOMPARE(gsFromToDirectory, site.app() + QStringLiteral("\\Setup.exe"));
        QCOMPARE(gsLevelsDirectory, QStringLiteral("C:\\Games\\Example\\Levels\\Setup.exe"));
    }
};

QUILL_TEST(ProcessRegistryTest)
#include "ProcessRegistryTest.moc"
