// The collection check over small collections made here from text: a clean one, then each fault
// alone, with the lines the report gives for it (file, line and the words that say what is
// wrong) and the exit code. The Wine prefix is one of the fixture's own.
#include "check/CHK_CollectionCheck.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/ArchiveTestKit.h"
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

// The rows edit this text by exact match as well. The last part of PATHKEY, "Path", is the name of
// the registry value; what stands before it is the key that kRegistry holds. BACKGND1 names a
// picture that layOut writes.
const QByteArray kIni = "[RegPath]\r\n"
                        "BACKGROUNDS=1\r\n"
                        "BACKGND1=backgnd1.bmp\r\n"
                        "TITLEBAR=Test Collection\r\n"
                        "PATHKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Game\\Path\r\n"
                        "LEVELS=Levels\r\n";

// Backslashes are doubled in the registry file itself and once more in the C++ literal, so four
// here are one in the key. The key is spelt "Software" here and "SOFTWARE" in kIni; the clean row
// therefore also needs a lookup that ignores letter case.
const QByteArray kRegistry = "WINE REGISTRY Version 2\n"
                             ";; All keys relative to \\\\Machine\n\n"
                             "#arch=win32\n\n"
                             "[Software\\\\Test\\\\Game] 1700000000\n"
                             "\"Path\"=\"C:\\\\Games\\\\Game\"\n";

// The size of this file matters to the rows that cut it: 54 bytes of headers and 4 rows of 4
// pixels at 3 bytes each, 54 + 48 = 102, the number their messages expect.
QByteArray picture() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// The header of a 24-bit bitmap of width × height pixels, with no pixels after it.
QByteArray bitmapHeader(quint32 width, quint32 height) {
    QByteArray h(54, '\0');
    // Writes the low `size` bytes of value, lowest first, as the bitmap format stores its numbers:
    // put(26, 1, 2) gives the bytes 01 00.
    auto put = [&](int at, quint32 value, int size) {
        for (int k = 0; k < size; ++k)
            h[at + k] = char((value >> (8 * k)) & 0xFF);
    };
    h[0] = 'B';
    h[1] = 'M';
    // Each row of a bitmap is padded to a multiple of four bytes. A width of 5 gives 15 bytes,
    // rounded up to 16; a width of 6000 gives 18,000, which needs no padding.
    const quint32 stride = (width * 3 + 3) / 4 * 4;
    // The size the file would have with its pixels, not the 54 bytes it really has. The sum is
    // made in 32 bits: 6000 x 6000 gives 108,000,054, which fits, but much larger pictures would
    // wrap around.
    put(2, 54 + stride * height, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    return h;
}

// Works on a copy, so the constants stay whole for the next row. It replaces each occurrence, and
// when `from` is not found the text comes back unchanged; such a row then fails, because the fault
// it expects is not reported.
QByteArray replaced(QByteArray text, const QByteArray& from, const QByteArray& to) {
    return text.replace(from, to);
}

} // namespace

// Drives the check over one temporary folder that the rows share. A test lays out a fresh
// collection and prefix with layOut, runs CHK_CheckCollection on it, and compares the problems,
// the exit code or the summary text. Since layOut wipes the folder first, no row sees what an
// earlier one spoiled. init points WINEPREFIX into the same folder, so the game's side is looked
// up in the test's own prefix.
class CollectionCheckTest : public QObject {
    Q_OBJECT
    QTemporaryDir mRoot; // collection/ and prefix/
    QByteArray mPrefixBefore;

    QString collection() const { return mRoot.filePath(QStringLiteral("collection")); }

    // The clean collection with the row's catalog and configuration, then files spoiled (several
    // apart by "|"): "-name" removes it, "name" fills it with bytes that are no picture,
    // "name@N" cuts it to N bytes, "+name" adds a small file, "name=TEXT" writes TEXT into it,
    // "name#WxH" makes it the bare header of a W × H bitmap, "~name" takes its execute permission.
    void layOut(const QByteArray& catalog, const QByteArray& ini, const QString& spoils) {
        // The root folder itself goes too, so it has to be made again before anything is written.
        // The subfolders are left to writeFile.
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
        // The clean installer must be executable, or the check would report it as a script that
        // may not be run.
        QFile::setPermissions(c + QStringLiteral("/setup.sh"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(mRoot.filePath(QStringLiteral("prefix/system.reg")), kRegistry);
        // The folder to which the registry's C:\Games\Game leads. Its Levels subfolder is
        // deliberately absent: a clean collection may have none yet, and summarisesTheCollection
        // expects "not there yet".
        QDir().mkpath(mRoot.filePath(QStringLiteral("prefix/drive_c/Games/Game")));
        // The spoils are applied from left to right, so a later one can build on an earlier one:
        // adding a/b/x and then removing it leaves the empty folders a and b. An empty string
        // spoils nothing.
        for (const QString& spoiled : spoils.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            if (spoiled.startsWith(QLatin1Char('-'))) {
                const QString path = mRoot.filePath(spoiled.mid(1));
                QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively()
                                                : QFile::remove(path));
            } else if (spoiled.startsWith(QLatin1Char('+'))) {
                writeFile(mRoot.filePath(spoiled.mid(1)), "map");
            } else if (spoiled.contains(QLatin1Char('='))) {
                // This form is tested before "~name", "#" and "@" because TEXT may hold those
                // characters: "setup.exe=#!/bin/sh" would otherwise be taken for a bitmap size.
                // The split is at the first "=", so TEXT may hold more of them.
                writeFile(mRoot.filePath(spoiled.section(QLatin1Char('='), 0, 0)),
                          spoiled.section(QLatin1Char('='), 1).toUtf8());
            } else if (spoiled.startsWith(QLatin1Char('~'))) {
                QVERIFY(QFile::setPermissions(mRoot.filePath(spoiled.mid(1)),
                                              QFile::ReadOwner | QFile::WriteOwner));
            } else if (spoiled.contains(QLatin1Char('#'))) {
                // The size is split off at "#" before it is split at "x", so an x in the file's
                // name does no harm.
                const QString size = spoiled.section(QLatin1Char('#'), 1);
                writeFile(mRoot.filePath(spoiled.section(QLatin1Char('#'), 0, 0)),
                          bitmapHeader(size.section(QLatin1Char('x'), 0, 0).toUInt(),
                                       size.section(QLatin1Char('x'), 1).toUInt()));
            } else if (spoiled.contains(QLatin1Char('@'))) {
                // The file must exist already, from the clean layout or an earlier spoil. "@0"
                // leaves it there but empty, which is another fault than a missing file.
                QFile file(mRoot.filePath(spoiled.section(QLatin1Char('@'), 0, 0)));
                QVERIFY(file.resize(spoiled.section(QLatin1Char('@'), 1).toLongLong()));
            } else {
                writeFile(mRoot.filePath(spoiled), "no picture");
            }
        }
    }

private slots:
    // QtTest calls this before every row, so each starts from the same prefix variable and program
    // path. The path is a marker that differs from the collection's folder; reportsEachFault
    // checks that it is unchanged after the check has run.
    void init() {
        QVERIFY(mRoot.isValid());
        qputenv("WINEPREFIX", mRoot.filePath(QStringLiteral("prefix")).toLocal8Bit());
        gsAppPath = QStringLiteral("/the/program");
    }
    // The variable belongs to the whole process and would otherwise outlast this class, naming a
    // folder that mRoot deletes when it is destroyed.
    void cleanupTestCase() { qunsetenv("WINEPREFIX"); }

    // A row lists all the problems its fault causes, in the order of the report, since
    // reportsEachFault compares the count as well. One slip in the catalog often causes several:
    // values are read in nines across line ends, so one too many or too few moves all the entries
    // after it.
    void reportsEachFault_data() {
        QTest::addColumn<QByteArray>("catalog");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("spoiled");
        QTest::addColumn<QStringList>("expected"); // each problem line: its start, then words in it
        QTest::addColumn<int>("exitCode");

        const QByteArray twoFrost =
            kCatalog +
            "Puzzle,Frost Again,Ingrid,ingrid@example.org,Good,More.,Nice.,frostspire,D\r\n";
        // One entry more than 32,767, the most a signed 16-bit number can count. The lines end in
        // a bare line feed here, unlike those of kCatalog.
        QByteArray manyEntries;
        for (int k = 0; k < 32768; ++k)
            manyEntries += "P,N,A,E,R,D,V,FrostSpire,D\n";
        // The catalog again as UTF-16 with a byte order mark at its start.
        const QByteArray utf16 = [] {
            QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
            return QByteArray(toUtf16(QString::fromUtf8(kCatalog)));
        }();

        // The baseline for the other rows: nothing is reported even with the game's side counted,
        // so whatever another row reports comes from its own change.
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
                           "on line 2, so that line is read into it"}
            << 1;
        QTest::newRow("a quote never closed")
            << kCatalog + "X,Y,Z,W,V,\"Open,B,C,D\r\nP,Q\r\n"
            << kIni << QString()
            << QStringList{"inputdat.txt:4: value 6 (Description) opens a quote that is never "
                           "closed, so lines 5 to 5",
                           "inputdat.txt:4: the last entry has only 6 of its nine values",
                           "inputdat.txt:5: 2 values where an entry has nine"}
            << 1;
        // The empty line counts as one empty value: 28 in all, so the last value of the file is
        // left over as the start of a fourth entry. The line after it has moved from 3 to 4.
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
        // One problem is expected: a name that is refused is not reported as missing too.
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
                           "inputdat.txt:2: warning: the name \"N\" is also the name of the entry "
                           "on line 1 (and of 32765 more entries)",
                           "inputdat.txt:32768: entry 32,768 begins here"}
            << 1;
        QTest::newRow("mixed encodings")
            << replaced(kCatalog, "Tomas", "Tom\xC3\xA1s") +
                   "Caves,Caf\xE9,P,p@x,G,C.,B.,setup.sh,P\r\n"
            << kIni << QString()
            << QStringList{"inputdat.txt:4: this line is not UTF-8 (byte 0xE9), but line 2 is",
                           "inputdat.txt:4: its Package \"setup.sh\" is also the Package of line 3"}
            << 1;
        // One problem stands for the whole file; no line of it is judged by the rules for entries.
        QTest::newRow("UTF-16") << utf16 << kIni << QString()
                                << QStringList{"inputdat.txt:1: the file is UTF-16"} << 1;
        // The file is written empty and then removed by the spoil. PATHKEY falls back to
        // "NOPATHKEY", so the game's side fails as well; the missing LEVELS gets no line of its
        // own.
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
        // HKEY_CURRENT_USER with two backslashes is 19 characters long, just as HKEY_LOCAL_MACHINE
        // with one, so the key after it begins at the same position. The row expects the
        // configuration's problem alone and none from the game's side.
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
            << QStringList{"cover.bmp: the cover picture, which cannot be shown: it is not a "
                           "picture in a format the program reads"}
            << 1;
        QTest::newRow("cover.bmp cut short")
            << kCatalog << kIni << QStringLiteral("collection/cover.bmp@60")
            << QStringList{"cover.bmp: the cover picture, which cannot be shown: it is cut short: "
                           "60 bytes, where its header asks for 102"}
            << 1;
        // Just two bytes of the last pixel row are gone. A background is reported under the
        // configuration key that names it, the cover under its own file name.
        QTest::newRow("a background cut short")
            << kCatalog << kIni << QStringLiteral("collection/backgnd1.bmp@100")
            << QStringList{"Quillmere.INI: BACKGND1 names \"backgnd1.bmp\", which cannot be shown: "
                           "it is cut short: 100 bytes, where its header asks for 102"}
            << 1;
        // The file is a bare header of 54 bytes, so it is cut short as well, but the size must be
        // the one problem reported. At 4 bytes a pixel the picture takes 144,000,000 bytes, a
        // little over 137 MiB, which agrees with the 138 MB of the message when rounded up.
        QTest::newRow("a picture too large to show")
            << kCatalog << kIni << QStringLiteral("collection/cover.bmp#6000x6000")
            << QStringList{"cover.bmp: the cover picture, which cannot be shown: it is 6000 × 6000 "
                           "pixels, which takes 138 MB to show, over the limit of "}
            << 1;
        QTest::newRow("an empty pack")
            << kCatalog << kIni << QStringLiteral("-collection/FrostSpire/spire.map")
            << QStringList{"FrostSpire: the pack is an empty folder, so Install copies nothing"}
            << 1;
        // The file x is added and removed again, which leaves FrostSpire/a/b without a file. That
        // is worded differently from a pack folder with nothing in it.
        QTest::newRow("a pack of empty folders")
            << kCatalog << kIni
            << QStringLiteral("-collection/FrostSpire/spire.map|+collection/FrostSpire/a/b/x|"
                              "-collection/FrostSpire/a/b/x")
            << QStringList{"FrostSpire: the pack holds folders but no file"} << 1;
        // Needs a file system that tells letter case apart, or the pairs would be one file. The
        // two folders are reported once, and the file a inside each is not reported again.
        QTest::newRow("names that differ in letter case")
            << kCatalog << kIni
            << QStringLiteral("+collection/FrostSpire/Spire.MAP|+collection/FrostSpire/Maps/a|"
                              "+collection/FrostSpire/maps/a")
            << QStringList{"FrostSpire/maps: differs from FrostSpire/Maps only in letter case",
                           "FrostSpire/spire.map: differs from FrostSpire/Spire.MAP only in letter "
                           "case; Windows, and the game under Wine, see one of the two only"}
            << 1;
        // These are warnings, so the exit code stays 0. The problems come sorted by name, not in
        // the order of the spoils. For a:b/x the folder is named, not the file in it, and the
        // space that ends the last spoil is part of its name.
        QTest::newRow("names Windows cannot hold")
            << kCatalog << kIni
            << QStringLiteral("+collection/AshenRamparts/con.map|+collection/AshenRamparts/"
                              "notes.|+collection/AshenRamparts/a:b/x|+collection/AshenRamparts/"
                              "end ")
            << QStringList{"AshenRamparts/a:b: warning: Windows cannot hold the name \"a:b\": it "
                           "holds the character :",
                           "AshenRamparts/con.map: warning: Windows cannot hold the name "
                           "\"con.map\": CON is a device name",
                           "AshenRamparts/end : warning: Windows cannot hold the name \"end \": it "
                           "ends with a space",
                           "AshenRamparts/notes.: warning: Windows cannot hold the name "
                           "\"notes.\": it ends with a dot"}
            << 0;
        QTest::newRow("an empty installer")
            << kCatalog << kIni << QStringLiteral("collection/setup.sh@0")
            << QStringList{"inputdat.txt:3: its installer \"setup.sh\" is an empty file (0 bytes)"}
            << 1;
        QTest::newRow("an installer that is no program")
            << kCatalog << kIni << QStringLiteral("collection/setup.sh=just text")
            << QStringList{"inputdat.txt:3: its installer \"setup.sh\" is not a Windows program"}
            << 1;
        QTest::newRow("an .exe that is no Windows program")
            << replaced(kCatalog, "setup.sh,P", "setup.exe,P") << kIni
            << QStringLiteral("collection/setup.exe=#!/bin/sh")
            << QStringList{"inputdat.txt:3: its installer \"setup.exe\" is named as a Windows "
                           "program but is not one"}
            << 1;
        QTest::newRow("a script that may not be run")
            << kCatalog << kIni << QStringLiteral("~collection/setup.sh")
            << QStringList{"inputdat.txt:3: its installer \"setup.sh\" is a script of this system "
                           "that may not be run"}
            << 1;
        // A repeated name is a warning with exit code 0, while a repeated Package is an error: the
        // entries still install different things.
        QTest::newRow("two entries of one name")
            << replaced(kCatalog, "Glimmerdeep,Priya", "Frost Spire,Priya") << kIni << QString()
            << QStringList{"inputdat.txt:3: warning: the name \"Frost Spire\" is also the name of "
                           "the entry on line 1"}
            << 0;
        // One catalog with a fault on many lines: each is found in the one run, in the order of
        // the lines, the packs' problems at their entry's line.
        QTest::newRow("many problems in one run")
            << QByteArray("Puzzle,Frost Spire,Ingrid,i@x,Good,\"Cold, high.,Nice.,FrostSpire,D\r\n"
                          "Action,Ashen Ramparts,Tomas,t@x,Fair,Walls.,Loud.,AshenRamparts,D\r\n"
                          "Caves,Short,Priya\r\n"
                          "Caves,Glimmerdeep,Priya,p@x,Good,Caves.,Big.,setup.sh,P\r\n"
                          "Caves,Lost,Priya,p@x,Good,Caves.,Big.,Lost,D\r\n"
                          "Caves,Ashen Ramparts,Priya,p@x,Good,Caves.,Big.,AshenRamparts,D\r\n")
            << kIni
            << QStringLiteral("+collection/AshenRamparts/WALLS.map|collection/setup.sh@0|"
                              "collection/cover.bmp@60")
            << QStringList{"inputdat.txt:1: value 6 (Description) opens a quote that is never "
                           "closed, so lines 2 to 6 (the rest of the file) are read into it",
                           "inputdat.txt:1: the last entry has only 6 of its nine values",
                           "AshenRamparts/walls.map: differs from AshenRamparts/WALLS.map only",
                           "inputdat.txt:3: 3 values where an entry has nine",
                           "inputdat.txt:4: its installer \"setup.sh\" is an empty file",
                           "inputdat.txt:5: its Package \"Lost\" is missing",
                           "inputdat.txt:6: its Package \"AshenRamparts\" is also the Package of "
                           "line 2",
                           "inputdat.txt:6: warning: the name \"Ashen Ramparts\" is also the name "
                           "of the entry on line 2",
                           "cover.bmp: the cover picture, which cannot be shown: it is cut short"}
            << 1;
        // The backslashes around Test keep the replacement away from the title "Test Collection".
        // The registry file is untouched and still holds the old key.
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
        // A catalog that can be read but holds nothing is a problem like others, with exit code 1.
        // The next row, where it cannot be read at all, gives 2 and no further problems.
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
        // Taken after the spoils and before the check, so a later difference can come from the
        // check alone.
        const auto before = treeSnapshot(mRoot.path());

        const CHK_Report report = CHK_CheckCollection(collection(), true);
        QStringList lines;
        for (const CHK_Problem& problem : report.problems)
            lines << CHK_ProblemLine(problem);
        const QString shown = lines.join(QLatin1Char('\n'));
        // The count is compared first: it catches problems the row does not expect, and it keeps
        // the index into lines within range in the loop below.
        QVERIFY2(lines.size() == expected.size(), qPrintable(shown));
        // Only the start of each line is compared, since what follows may hold the path of the
        // temporary folder, which changes from run to run.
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
        // The second argument is left out, so the game's side is not counted. The same two faults
        // give exit code 1 in reportsEachFault, where it is passed as true.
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
    // names that differ only in letter case (by the rules of every pack) and a damaged archive
    // get a line of their own, named by the Package and the entry; a sound archive pack checks
    // clean.
    void readsArchivePacks() {
        using namespace archivetest;
        // Both pack folders are removed so that the Packages FrostSpire and AshenRamparts can be
        // found as archives of those names. The catalog keeps its install method D for them.
        layOut(kCatalog, kIni, QStringLiteral("-collection/FrostSpire"));
        QDir(collection() + QStringLiteral("/AshenRamparts")).removeRecursively();
        // Three of the five entries are reported: the one that climbs out, the device name and the
        // clash of Maps with maps. The files in those two folders clash as well but get no line of
        // their own, and spire.map is sound. Unlike in a folder pack, the device name is no
        // warning here, as Install refuses the entry.
        QVERIFY(write(collection() + QStringLiteral("/FrostSpire.zip"), ArchiveFormat::Zip,
                      {file("spire.map"), file("../escape"), file("Maps/a.map"), file("maps/A.MAP"),
                       file("con.txt")}));
        const QString ashen = collection() + QStringLiteral("/AshenRamparts.tar.gz");
        QVERIFY(write(ashen, ArchiveFormat::TarGz, {file("walls.map", QByteArray(9000, 'w'))}));
        // The first 30 bytes still begin with the gzip header, but the compressed data breaks off,
        // so the archive is found by its name and fails when it is read.
        QVERIFY(QFile::resize(ashen, 30));
        const auto before = treeSnapshot(mRoot.path());
        CHK_Report report = CHK_CheckCollection(collection(), true);
        QStringList lines;
        for (const CHK_Problem& problem : report.problems)
            lines << CHK_ProblemLine(problem);
        const QStringList expected{
            "FrostSpire/../escape: Its name climbs out of the pack's folder",
            "FrostSpire/con.txt: Its name \"con.txt\" is a device name on Windows.",
            "FrostSpire/maps: differs from FrostSpire/Maps only in letter case",
            "AshenRamparts/AshenRamparts.tar.gz: The archive cannot be read: "};
        QVERIFY2(lines.size() == expected.size(), qPrintable(lines.join(u'\n')));
        for (int k = 0; k < expected.size(); ++k)
            QVERIFY2(lines[k].startsWith(expected[k]), qPrintable(lines[k]));
        QCOMPARE(CHK_ExitCode(report), 1);
        QCOMPARE(treeSnapshot(mRoot.path()), before);

        // Both archives are written again, now sound, under the same names. This has to follow the
        // snapshot comparison above, which would otherwise see the change. The clean result shows
        // that the earlier problems came from the archives' contents.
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
        // The path is put together from three places: the registry's C:\Games\Game, the prefix's
        // drive_c that stands for C:, and LEVELS from the configuration. A Levels folder that does
        // not exist yet is mentioned here but is no problem.
        QVERIFY2(text.contains(
                     QStringLiteral("Levels folder: %1 (not there yet")
                         .arg(mRoot.filePath(QStringLiteral("prefix/drive_c/Games/Game/Levels")))),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("No problems found.\n")), qPrintable(text));
    }
};

QUILL_TEST(CollectionCheckTest)
#include "CollectionCheckTest.moc"
