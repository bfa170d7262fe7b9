// The collection check over small collections made here from text: a clean one, then each fault
// alone, with the lines the report gives for it (file, line and the words that say what is
// wrong) and the exit code. The Wine prefix is one of the fixture's own.
#include "check/CHK_CollectionCheck.h"
#include "platform/ArchiveTestKit.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "support/ChildProgram.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

const QByteArray kCatalog =
    "Puzzle,Frost Spire,Ingrid,ingrid@example.org,Good,\"Cold, high.\",Nice.,FrostSpire,D\r\n"
    "Action,Ashen Ramparts,Tomas,tomas@example.org,Fair,Walls.,\"Loud, fast.\",AshenRamparts,D\r\n"
    "Caves,Glimmerdeep,Priya,priya@example.org,Good,Caves.,Big.,setup.sh,P\r\n";

const QByteArray kIni = "[RegPath]\r\n"
                        "BACKGROUNDS=1\r\n"
                        "BACKGND1=backgnd1.bmp\r\n"
                        "TITLEBAR=Test Collection\r\n"
                        "PATHKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Game\\Path\r\n"
                        "LEVELS=Levels\r\n";

const QByteArray kRegistry = "WINE REGISTRY Version 2\n"
                             ";; All keys relative to \\\\Machine\n\n"
                             "#arch=win32\n\n"
                             "[Software\\\\Test\\\\Game] 1700000000\n"
                             "\"Path\"=\"C:\\\\Games\\\\Game\"\n";

QByteArray picture() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

QByteArray replaced(QByteArray text, const QByteArray& from, const QByteArray& to) {
    return text.replace(from, to);
}

} // namespace

class CollectionCheckTest : public QObject {
    Q_OBJECT
    QTemporaryDir mRoot; // collection/ and prefix/
    QByteArray mPrefixBefore;

    QString collection() const { return mRoot.filePath(QStringLiteral("collection")); }

    // The clean collection with the row's catalog and configuration, then one file spoiled:
    // "-name" removes it, "name" fills it with bytes that are no picture.
    void layOut(const QByteArray& catalog, const QByteArray& ini, const QString& spoiled) {
        QDir(mRoot.path()).removeRecursively();
        QDir().mkpath(mRoot.path());
        const QString c = collection();
        writeFile(c + QStringLiteral("/inputdat.txt"), catalog);
        writeFile(c + QStringLiteral("/Quillmere.INI"), ini);
        writeFile(c + QStringLiteral("/cover.bmp"), picture());
        writeFile(c + QStringLiteral("/backgnd1.bmp"), picture());
        writeFile(c + QStringLiteral("/FrostSpire/spire.map"), "map");
        writeFile(c + QStringLiteral("/AshenRamparts/walls.map"), "map");
        writeFile(c + QStringLiteral("/setup.sh"), "#!/bin/sh\n");
        writeFile(mRoot.filePath(QStringLiteral("prefix/system.reg")), kRegistry);
        QDir().mkpath(mRoot.filePath(QStringLiteral("prefix/drive_c/Games/Game")));
        if (spoiled.startsWith(QLatin1Char('-'))) {
            const QString path = mRoot.filePath(spoiled.mid(1));
            QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
        } else if (!spoiled.isEmpty()) {
            writeFile(mRoot.filePath(spoiled), "no picture");
        }
    }

private slots:
    void init() {
        QVERIFY(mRoot.isValid());
        qputenv("WINEPREFIX", mRoot.filePath(QStringLiteral("prefix")).toLocal8Bit());
        gsAppPath = QStringLiteral("/the/program");
    }
    void cleanupTestCase() { qunsetenv("WINEPREFIX"); }

    void reportsEachFault_data() {
        QTest::addColumn<QByteArray>("catalog");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("spoiled");
        QTest::addColumn<QStringList>("expected"); // each problem line: its start, then words in it
        QTest::addColumn<int>("exitCode");

        const QByteArray twoFrost =
            kCatalog +
            "Puzzle,Frost Again,Ingrid,ingrid@example.org,Good,More.,Nice.,frostspire,D\r\n";
        QByteArray manyEntries;
        for (int k = 0; k < 32768; ++k)
            manyEntries += "P,N,A,E,R,D,V,FrostSpire,D\n";
        const QByteArray utf16 = [] {
            QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
            return QByteArray(toUtf16(QString::fromUtf8(kCatalog)));
        }();

        QTest::newRow("clean") << kCatalog << kIni << QString() << QStringList{} << 0;
        QTest::newRow("a value lost its opening quote")
            << replaced(kCatalog, "\"Cold, high.\"", "Cold, high.\"") << kIni << QString()
            << QStringList{"inputdat.txt:1: value 7 (Review) holds a double quote but does not "
                           "begin with one",
                           "inputdat.txt:1: 10 values where an entry has nine",
                           "inputdat.txt:3: the last entry has only 1 of its nine values"}
            << 1;
        QTest::newRow("an entry of six values")
            << replaced(kCatalog, "Walls.,\"Loud, fast.\",AshenRamparts,D", "Walls.") << kIni
            << QString()
            << QStringList{"inputdat.txt:2: 6 values where an entry has nine",
                           "inputdat.txt:3: the last entry has only 6 of its nine values"}
            << 1;
        QTest::newRow("an unclosed quote swallows the next line")
            << replaced(kCatalog, "\"Cold, high.\"", "\"Cold, high.") << kIni << QString()
            << QStringList{"inputdat.txt:1: value 6 (Description) opens a quote that closes only "
                           "on line 2, so that line is read into it",
                           "inputdat.txt:2: value 6 (Description): the text Loud after its "
                           "closing quote is dropped",
                           "inputdat.txt:2: value 7 (Review) holds a double quote"}
            << 1;
        QTest::newRow("a quote never closed")
            << kCatalog + "X,Y,Z,W,V,\"Open,B,C,D\r\nP,Q\r\n"
            << kIni << QString()
            << QStringList{"inputdat.txt:4: value 6 (Description) opens a quote that is never "
                           "closed, so lines 5 to 5",
                           "inputdat.txt:4: 6 values where an entry has nine",
                           "inputdat.txt:4: the last entry has only 6 of its nine values"}
            << 1;
        QTest::newRow("an empty line")
            << replaced(kCatalog, "D\r\nCaves", "D\r\n\r\nCaves") << kIni << QString()
            << QStringList{"inputdat.txt:3: an empty line",
                           "inputdat.txt:4: the last entry has only 1 of its nine values"}
            << 1;
        QTest::newRow("a folder installed by another method")
            << replaced(kCatalog, "FrostSpire,D", "FrostSpire,P") << kIni << QString()
            << QStringList{"inputdat.txt:1: its Package \"FrostSpire\" is a folder, but its "
                           "install method is \"P\""}
            << 1;
        QTest::newRow("a file installed as a folder")
            << replaced(kCatalog, "setup.sh,P", "setup.sh,D") << kIni << QString()
            << QStringList{"inputdat.txt:3: its Package \"setup.sh\" is a file"} << 1;
        QTest::newRow("a Package missing beside the program")
            << replaced(kCatalog, "AshenRamparts,D", "Ashen,D") << kIni << QString()
            << QStringList{"inputdat.txt:2: its Package \"Ashen\" is missing: there is no "} << 1;
        QTest::newRow("a Package that Install refuses")
            << replaced(kCatalog, "AshenRamparts,D", "..\\AshenRamparts,D") << kIni << QString()
            << QStringList{"inputdat.txt:2: Install would refuse this entry: Its package name "
                           "\"..\\AshenRamparts\" climbs out"}
            << 1;
        QTest::newRow("two entries with one Package")
            << twoFrost << kIni << QString()
            << QStringList{"inputdat.txt:4: its Package \"FrostSpire\" is also the Package of "
                           "line 1;"}
            << 1;
        QTest::newRow("more entries than the program holds")
            << manyEntries << kIni << QString()
            << QStringList{"inputdat.txt:2: its Package \"FrostSpire\" is also the Package of "
                           "line 1 (and of 32765 more entries)",
                           "inputdat.txt:32768: entry 32,768 begins here"}
            << 1;
        QTest::newRow("mixed encodings")
            << replaced(kCatalog, "Tomas", "Tom\xC3\xA1s") +
                   "Caves,Caf\xE9,P,p@x,G,C.,B.,setup.sh,P\r\n"
            << kIni << QString()
            << QStringList{"inputdat.txt:4: this line is not UTF-8 (byte 0xE9), but line 2 is",
                           "inputdat.txt:4: its Package \"setup.sh\" is also the Package of line 3"}
            << 1;
        QTest::newRow("UTF-16") << utf16 << kIni << QString()
                                << QStringList{"inputdat.txt:1: the file is UTF-16"} << 1;
        QTest::newRow("no configuration")
            << kCatalog << QByteArray() << QStringLiteral("-collection/Quillmere.INI")
            << QStringList{"Quillmere.INI: missing: there is no ",
                           "game: PATHKEY \"NOPATHKEY\" of Quillmere.INI names no registry key"}
            << 1;
        QTest::newRow("no PATHKEY")
            << kCatalog << replaced(kIni, "PATHKEY=", "PATH=") << QString()
            << QStringList{"Quillmere.INI: PATHKEY is missing",
                           "game: PATHKEY \"NOPATHKEY\" of Quillmere.INI names no registry key"}
            << 1;
        QTest::newRow("a PATHKEY of another form")
            << kCatalog
            << replaced(kIni, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Game\\Path",
                        "HKEY_CURRENT_USER\\\\SOFTWARE\\Test\\Game\\Path")
            << QString()
            << QStringList{"Quillmere.INI: PATHKEY "
                           "\"HKEY_CURRENT_USER\\\\SOFTWARE\\Test\\Game\\Path\" "
                           "does not read HKEY_LOCAL_MACHINE\\<key>\\Path"}
            << 1;
        QTest::newRow("no LEVELS")
            << kCatalog << replaced(kIni, "LEVELS=Levels\r\n", "") << QString()
            << QStringList{"Quillmere.INI: LEVELS is missing"} << 1;
        QTest::newRow("BACKGROUNDS not a number")
            << kCatalog << replaced(kIni, "BACKGROUNDS=1", "BACKGROUNDS=one") << QString()
            << QStringList{"Quillmere.INI: BACKGROUNDS \"one\" is not a number from 0 to 32767; "
                           "the program's start stops at it with \"Type mismatch\""}
            << 1;
        QTest::newRow("a background picture missing")
            << kCatalog << kIni << QStringLiteral("-collection/backgnd1.bmp")
            << QStringList{"Quillmere.INI: BACKGND1 names \"backgnd1.bmp\", which is missing"} << 1;
        QTest::newRow("a background key missing")
            << kCatalog << replaced(kIni, "BACKGROUNDS=1", "BACKGROUNDS=2") << QString()
            << QStringList{"Quillmere.INI: BACKGROUNDS is 2, but BACKGND2 is missing"} << 1;
        QTest::newRow("cover.bmp no picture")
            << kCatalog << kIni << QStringLiteral("collection/cover.bmp")
            << QStringList{"cover.bmp: the cover picture, which is not a picture"} << 1;
        QTest::newRow("the key not in the prefix")
            << kCatalog << replaced(kIni, "\\Test\\", "\\Other\\") << QString()
            << QStringList{"game: the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\\Game is not in the "
                           "registry of the Wine prefix "}
            << 1;
        QTest::newRow("the game folder missing")
            << kCatalog << kIni << QStringLiteral("-prefix/drive_c/Games/Game")
            << QStringList{"game: the game folder C:\\Games\\Game (the value \"Path\" of "
                           "HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Game) does not exist"}
            << 1;
        QTest::newRow("no Wine prefix") << kCatalog << kIni << QStringLiteral("-prefix")
                                        << QStringList{"game: there is no Wine prefix at "} << 1;
        QTest::newRow("an empty catalog") << QByteArray() << kIni << QString()
                                          << QStringList{"inputdat.txt: holds no entries"} << 1;
        QTest::newRow("no catalog")
            << kCatalog << kIni << QStringLiteral("-collection/inputdat.txt")
            << QStringList{"inputdat.txt: cannot be read: File not found (error 53)"} << 2;
    }

    // Every problem of the row, in the order of the report, and nothing else (the game's side
    // counted, as --check --game counts it); the files of the collection and the prefix are left
    // as they were.
    void reportsEachFault() {
        QFETCH(QByteArray, catalog);
        QFETCH(QByteArray, ini);
        QFETCH(QString, spoiled);
        QFETCH(QStringList, expected);
        QFETCH(int, exitCode);
        layOut(catalog, ini, spoiled);
        const auto before = treeSnapshot(mRoot.path());

        const CHK_Report report = CHK_CheckCollection(collection(), true);
        QStringList lines;
        for (const CHK_Problem& problem : report.problems)
            lines << CHK_ProblemLine(problem);
        const QString shown = lines.join(QLatin1Char('\n'));
        QVERIFY2(lines.size() == expected.size(), qPrintable(shown));
        for (int k = 0; k < expected.size(); ++k)
            QVERIFY2(
                lines[k].startsWith(expected[k]),
                qPrintable(expected[k] + QStringLiteral("\n  is not the start of\n") + lines[k]));
        QCOMPARE(CHK_ExitCode(report), exitCode);
        QCOMPARE(treeSnapshot(mRoot.path()), before);
        QCOMPARE(gsAppPath, QStringLiteral("/the/program"));
    }

    // Without --game the game's side is a note of the summary: a clean collection on a machine
    // without the game (or without its key) checks clean.
    void theGameSideIsANoteUnlessCounted_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("spoiled");
        QTest::addColumn<QString>("note");
        QTest::newRow("no Wine prefix")
            << kIni << QStringLiteral("-prefix") << QStringLiteral("there is no Wine prefix at ");
        QTest::newRow("the key not in the prefix")
            << replaced(kIni, "\\Test\\", "\\Other\\") << QString()
            << QStringLiteral("the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Other\\Game is not in");
    }
    void theGameSideIsANoteUnlessCounted() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, spoiled);
        QFETCH(QString, note);
        layOut(kCatalog, ini, spoiled);
        const CHK_Report report = CHK_CheckCollection(collection());
        const QString text = CHK_ReportText(report);
        QVERIFY2(report.problems.empty(), qPrintable(text));
        QCOMPARE(CHK_ExitCode(report), 0);
        QVERIFY2(text.contains(QStringLiteral("Levels folder: none, as ") + note),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("(a note, not counted; --check --game counts the "
                                              "game's side).\n")),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("No problems found.\n")), qPrintable(text));
    }

    // Packs that are archives are read as Install reads them: each entry it would refuse, the
    // names that differ only in letter case and a damaged archive get a line of their own,
    // named by the Package and the entry; a sound archive pack checks clean.
    void readsArchivePacks() {
        using namespace archivetest;
        layOut(kCatalog, kIni, QStringLiteral("-collection/FrostSpire"));
        QDir(collection() + QStringLiteral("/AshenRamparts")).removeRecursively();
        QVERIFY(write(collection() + QStringLiteral("/FrostSpire.zip"), ArchiveFormat::Zip,
                      {file("spire.map"), file("../escape"), file("Maps/a.map"),
                       file("maps/A.MAP"), file("con.txt")}));
        const QString ashen = collection() + QStringLiteral("/AshenRamparts.tar.gz");
        QVERIFY(write(ashen, ArchiveFormat::TarGz, {file("walls.map", QByteArray(9000, 'w'))}));
        QVERIFY(QFile::resize(ashen, 30));
        const auto before = treeSnapshot(mRoot.path());
        CHK_Report report = CHK_CheckCollection(collection(), true);
        QStringList lines;
        for (const CHK_Problem& problem : report.problems)
            lines << CHK_ProblemLine(problem);
        const QStringList expected{
            "FrostSpire/../escape: Its name climbs out of the pack's folder",
            "FrostSpire/maps/A.MAP: It differs from \"FrostSpire/Maps/a.map\" only in letter case",
            "FrostSpire/con.txt: Its name \"con.txt\" is a device name on Windows.",
            "AshenRamparts/AshenRamparts.tar.gz: The archive cannot be read: "};
        QVERIFY2(lines.size() == expected.size(), qPrintable(lines.join(u'\n')));
        for (int k = 0; k < expected.size(); ++k)
            QVERIFY2(lines[k].startsWith(expected[k]), qPrintable(lines[k]));
        QCOMPARE(CHK_ExitCode(report), 1);
        QCOMPARE(treeSnapshot(mRoot.path()), before);

        QVERIFY(write(ashen, ArchiveFormat::TarGz, {file("walls.map")}));
        QVERIFY(write(collection() + QStringLiteral("/FrostSpire.zip"), ArchiveFormat::Zip,
                      {file("spire.map")}));
        report = CHK_CheckCollection(collection(), true);
        QVERIFY2(report.problems.empty(), qPrintable(CHK_ReportText(report)));
    }

    // The summary names the entries and where the levels go.
    void summarisesTheCollection() {
        layOut(kCatalog, kIni, QString());
        const QString text = CHK_ReportText(CHK_CheckCollection(collection()));
        QVERIFY2(text.contains(QStringLiteral("Collection %1: 3 entries.").arg(collection())),
                 qPrintable(text));
        QVERIFY2(text.contains(
                     QStringLiteral("Levels folder: %1 (not there yet")
                         .arg(mRoot.filePath(QStringLiteral("prefix/drive_c/Games/Game/Levels")))),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("No problems found.\n")), qPrintable(text));
    }
};

QUILL_TEST(CollectionCheckTest)
#include "CollectionCheckTest.moc"
