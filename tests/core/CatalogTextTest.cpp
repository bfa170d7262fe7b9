// The catalog's text held as places in the file's bytes: fields and record copies that outlive a
// new read of the catalog, the encoding judged on the whole file, and the shortened list lines.
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "core/CatalogText.h"
#include "core/GEN_CatalogReader.h"
#include "core/GEN_RecordViews.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/FileStatements.h"

#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

class CatalogTextTest : public QObject {
    Q_OBJECT
    QTemporaryDir mDir;

    void readCatalog(const QByteArray& bytes) {
        writeFile(mDir.filePath("inputdat.txt"), bytes);
        GEN_FillAllRecordsArray();
    }

private slots:
    void init() {
        resetProgram();
        gsAppPath = mDir.path();
    }
    void cleanup() { resetProgram(); }

    void fieldsAndCopiesOutliveANewRead() {
        readCatalog("Action,Castle Run,Ann,ann@example.org,5,A fast level,Great fun,CastleRun,D\r\n"
                    "Puzzle,Deep Maze,Bob,bob@example.org,3,Twisty,Hard,maze.exe,E\r\n");
        const CatalogText name = gAllRecords[2].Name;
        const CatalogRecord record = gAllRecords[1];
        GEN_CopyAllToResultRecords();
        GEN_CopyAllToListRecords();
        const std::vector<CatalogRecord> before = gAllRecords;

        // Another file in the same place, its values at other places; then all of the old
        // catalog's own records gone.
        readCatalog("X,Y,Z,,,,,,\r\n");
        QCOMPARE(giAllCount, int16_t(1));
        QCOMPARE(gAllRecords[1].Name, QStringLiteral("Y"));
        QCOMPARE(name, QStringLiteral("Deep Maze"));
        QCOMPARE(record.Review, QStringLiteral("Great fun"));
        QCOMPARE(gResultRecords, before);
        QCOMPARE(gListRecords[2].Package, QStringLiteral("maze.exe"));
        QCOMPARE(gListRecords[1].Description, QStringLiteral("A fast level"));

        // A copy changed after the new read is still a value of its own.
        gListRecords[2].Name.append(QStringLiteral(" II"));
        QCOMPARE(gResultRecords[2].Name, QStringLiteral("Deep Maze"));
        QCOMPARE(gListRecords[2].Name, QStringLiteral("Deep Maze II"));
    }

    void theEncodingIsJudgedOnTheWholeFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        // One byte that is not UTF-8, in the last entry, makes every value Windows-1252, also
        // the UTF-8 bytes of the first entry's name.
        QTest::newRow("one bad byte late")
            << QByteArray("A,Caf\xC3\xA9,,,,,,,\r\nB,\xE9t\xE9,,,,,,,\r\n")
            << QStringList{QString::fromUtf8("CafÃ©"), QString::fromUtf8("été")};
        QTest::newRow("all UTF-8")
            << QByteArray("A,Caf\xC3\xA9,,,,,,,\r\nB,\xC3\xA9t\xC3\xA9,,,,,,,\r\n")
            << QStringList{QString::fromUtf8("Café"), QString::fromUtf8("été")};
        // The file's own mark is skipped; the same bytes starting a value are a character.
        QTest::newRow("mark inside the file")
            << QByteArray("\xEF\xBB\xBF"
                          "A,\xEF\xBB\xBFZo\xC3\xAB,,,,,,,\r\n")
            << QStringList{QChar(0xFEFF) + QString::fromUtf8("Zoë")};
        QTest::newRow("NUL kept, quotes and blanks dropped")
            << QByteArray("A,  \"a\0b \" ,,,,,,,\r\n", 20)
            << QStringList{QString::fromLatin1("a\0b ", 4)};
        QTest::newRow("Windows-1252 high range") << QByteArray("A,\x80 \x81\x9F,,,,,,,\r\n")
                                                 << QStringList{QString::fromUtf8("€ \xC2\x81Ÿ")};
    }
    void theEncodingIsJudgedOnTheWholeFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        readCatalog(bytes);
        QCOMPARE(giAllCount, int16_t(names.size()));
        for (int k = 1; k <= giAllCount; ++k)
            QCOMPARE(gAllRecords[std::size_t(k)].Name, names[k - 1]);
        QCOMPARE(gAllRecords[1].Category, QStringLiteral("A"));
    }

    void aShortenedLineIsThePrefixOfTheText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("UTF-8: two, three and four bytes") << QByteArray(
            "A,\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x\xC3\xA9y\xE2\x82\xAC\",,,,,,,\r\n");
        QTest::newRow("Windows-1252") << QByteArray("A,\"\xE9\x80xy, z\",,,,,,,\r\n");
    }
    void aShortenedLineIsThePrefixOfTheText() {
        QFETCH(QByteArray, bytes);
        readCatalog(bytes);
        const CatalogText& name = gAllRecords[1].Name;
        const QString whole = name.toString();
        QVERIFY(!whole.isEmpty());
        for (qsizetype n = 0; n <= whole.size() + 1; ++n)
            QCOMPARE(name.left(n), whole.left(n));
    }
};
QUILL_TEST(CatalogTextTest)

#include "CatalogTextTest.moc"
