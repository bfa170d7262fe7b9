// The catalog's text held as places in the file's bytes: fields and record copies that outlive a
// new read of the catalog, the encoding judged on the whole file, the shortened list lines, the
// records that hold their line's place and those that hold texts, and the texts that a field
// cannot keep as a place (decoded when they are made instead).
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "core/CatalogText.h"
#include "core/GEN_CatalogReader.h"
#include "core/GEN_RecordViews.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/Elements.h"
#include "platform/FileStatements.h"

#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/mman.h>
#include <vector>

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

    // A record holds its line's place and each field's place within the line as 16-bit numbers;
    // a line whose fields lie beyond them keeps its fields as texts. Either way every field reads
    // as an eager read of the file gives it, by the entry-by-entry read and by the read ahead.
    void aRecordHoldsItsLineOrItsTexts_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("compact");
        const QByteArray x64k(65536, 'x');
        QTest::newRow("ordinary line")
            << QByteArray("Action,Castle Run,Ann,ann@example.org,5,Fast,Fun,CastleRun,D\r\n")
            << true;
        QTest::newRow("quotes and blanks")
            << QByteArray("  \"Act, ion\" , Castle ,\"\",,5,\"a \"\"b\",Fun,Pack ,D") << true;
        QTest::newRow("every field empty") << QByteArray(",,,,,,,,\r\n") << true;
        QTest::newRow("fields ending 65,535 bytes into the line")
            << "A,B,C,D,E,F,G,H," + x64k.left(65519) << true;
        QTest::newRow("fields ending 65,536 bytes into the line")
            << "A,B,C,D,E,F,G,H," + x64k.left(65520) << false;
        QTest::newRow("fields 15 bytes apart") << "A," + QByteArray(14, ' ') + "B,C,D,E,F,G,H,I\r\n"
                                               << true;
        QTest::newRow("fields 16 bytes apart") << "A," + QByteArray(15, ' ') + "B,C,D,E,F,G,H,I\r\n"
                                               << false;
        QTest::newRow("quoted fields apart by their quotes")
            << QByteArray("\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\",\"H\",\"I\"\r\n") << true;
        QTest::newRow("Windows-1252") << QByteArray("A,caf\xE9,,,,,,,\r\n") << true;
    }
    void aRecordHoldsItsLineOrItsTexts() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, compact);
        // The file ends with an ordinary entry, which is held as a line whatever comes before it.
        if (!bytes.endsWith('\n'))
            bytes += "\r\n";
        bytes += "Last,Entry,,,,,,,E\r\n";
        writeFile(mDir.filePath("inputdat.txt"), bytes);
        letTheFileAge(mDir.filePath("inputdat.txt"));
        std::vector<QStringList> expected;
        {
            const int16_t n = platform::FreeFile();
            platform::OpenForInput(GEN_CatalogPath(), n);
            while (!platform::Eof(n)) {
                QStringList values;
                for (std::size_t f = 0; f < kFileFieldCount; ++f) {
                    QString item;
                    platform::Input(n, item);
                    values << item;
                }
                expected.push_back(values);
            }
            platform::Close(n);
        }
        for (const bool ahead : {false, true}) {
            std::optional<GEN_CatalogReadAhead> readAhead;
            if (ahead)
                readAhead.emplace();
            GEN_FillAllRecordsArray();
            QCOMPARE(readAhead && readAhead->used(), ahead);
            QCOMPARE(std::size_t(giAllCount), expected.size());
            for (std::size_t k = 1; k <= expected.size(); ++k) {
                const CatalogRecord& record = gAllRecords[k];
                QCOMPARE(record.isCompact(), k == expected.size() || compact);
                for (std::size_t f = 0; f < kFileFieldCount; ++f)
                    QCOMPARE(record.field(f), expected[k - 1][qsizetype(f)]);
                QVERIFY(record.Spare.isEmpty());
                const CatalogRecord copy = record;
                QCOMPARE(copy, record);
                QCOMPARE(copy.isCompact(), record.isCompact());
            }
        }
    }

    // Changing a field: what it is set to, and whether the record still holds its line (only the
    // last field of the line can change so). The record's earlier copy keeps every old value, and
    // the other fields read as before.
    void aChangedFieldIsTheRecordsOwn_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("text");
        QTest::newRow("set from a text") << "text" << 1 << false << "Other";
        QTest::newRow("emptied") << "empty" << 1 << false << "";
        QTest::newRow("the last field emptied") << "empty" << 8 << true << "";
        QTest::newRow("another field of its line") << "own line" << 1 << false << "Ann";
        QTest::newRow("the last field, from the next line") << "next line" << 8 << false << "E";
        QTest::newRow("a field of another file") << "other file" << 1 << false << "Elsewhere";
        QTest::newRow("appended to") << "append" << 1 << false << "Castle Run II";
        QTest::newRow("a character changed") << "character" << 1 << false << "Dastle Run";
        QTest::newRow("the spare field set") << "text" << 9 << false << "Other";
    }
    void aChangedFieldIsTheRecordsOwn() {
        QFETCH(QString, change);
        QFETCH(int, field);
        QFETCH(bool, compact);
        QFETCH(QString, text);
        readCatalog("Action,Castle Run,Ann,ann@example.org,5,A fast level,Great fun,CastleRun,D\r\n"
                    "Puzzle,Deep Maze,Bob,bob@example.org,3,Twisty,Hard,maze.exe,E\r\n");
        CatalogRecord& record = platform::elementToChange(gAllRecords, 1);
        QVERIFY(record.isCompact());
        const CatalogRecord before = record;
        const std::size_t k = std::size_t(field);
        if (change == QLatin1String("text"))
            record.setField(k, QStringLiteral("Other"));
        else if (change == QLatin1String("empty"))
            record.setField(k, QString());
        else if (change == QLatin1String("own line"))
            record.Name = record.Author;
        else if (change == QLatin1String("next line"))
            record.InstallMethod = gAllRecords[2].InstallMethod;
        else if (change == QLatin1String("other file"))
            record.Name = CatalogSource(QByteArray("Elsewhere"), true).piece(0, 9);
        else if (change == QLatin1String("append"))
            record.Name.append(QStringLiteral(" II"));
        else if (change == QLatin1String("character"))
            record.Name[0] = QLatin1Char('D');
        QCOMPARE(record.isCompact(), compact);
        QCOMPARE(record.field(k), text);
        QCOMPARE(record.field(k).isEmpty(), text.isEmpty());
        for (std::size_t f = 0; f < CatalogRecord::kFieldCount; ++f)
            if (f != k)
                QCOMPARE(record.field(f), before.field(f));
        QCOMPARE(before.Name, QStringLiteral("Castle Run"));
        QCOMPARE(before.InstallMethod, QStringLiteral("D"));
        QVERIFY(before.Spare.isEmpty());
        QVERIFY(before.isCompact());
        QVERIFY(!(before == record));
    }

    // Whether a field is a place in its file's bytes (else a text of its own).
    static bool isPlace(const CatalogText& text) {
        QByteArrayView bytes;
        bool utf8 = false;
        return text.bytesView(bytes, utf8);
    }

    // More catalog files at once than fields can name: the fields of the ones beyond are decoded
    // when made, and read the same; once the files are gone their numbers serve again.
    void moreFilesAtOnceThanFieldsCanName() {
        std::vector<CatalogSource> sources;
        std::vector<CatalogText> texts;
        for (int k = 0; k < 2100; ++k) {
            const QByteArray bytes = "caf\xE9 " + QByteArray::number(k);
            sources.emplace_back(bytes, false);
            texts.push_back(sources.back().piece(0, bytes.size()));
        }
        sources.clear(); // the fields keep their bytes
        int places = 0;
        for (int k = 0; k < 2100; ++k) {
            const QString expected = QStringLiteral("café %1").arg(k);
            QCOMPARE(texts[std::size_t(k)].toString(), expected);
            const CatalogText copy = texts[std::size_t(k)];
            QCOMPARE(copy, texts[std::size_t(k)]);
            QCOMPARE(copy.left(4), QStringLiteral("café"));
            places += isPlace(copy) ? 1 : 0;
        }
        QVERIFY(places > 0 && places < 2100);
        texts.clear();
        const CatalogSource again(QByteArray("again"), true);
        QVERIFY(isPlace(again.piece(0, 5)));
        QCOMPARE(again.piece(1, 3).toString(), QStringLiteral("gai"));
    }

    // A place beyond what a field keeps (a start past 64 MiB) is decoded when made.
    void aPlaceBeyondTheFieldsReach() {
        constexpr qsizetype kSize = (qsizetype(64) << 20) + 64;
        void* memory = ::mmap(nullptr, std::size_t(kSize), PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        QVERIFY(memory != MAP_FAILED);
        char* data = static_cast<char*>(memory);
        const qsizetype last = (qsizetype(1) << 26) - 1; // the last start a field keeps
        std::memcpy(data + last, "edge", 4);
        std::memcpy(data + kSize - 8, "far away", 8);
        {
            const CatalogSource source(QByteArray::fromRawData(data, kSize), true);
            const CatalogText edge = source.piece(last, 4);
            const CatalogText far = source.piece(kSize - 8, 8);
            QVERIFY(isPlace(edge));
            QVERIFY(!isPlace(far));
            QCOMPARE(edge.toString(), QStringLiteral("edge"));
            QCOMPARE(far.toString(), QStringLiteral("far away"));
        }
        ::munmap(memory, std::size_t(kSize));
    }
};
QUILL_TEST(CatalogTextTest)

#include "CatalogTextTest.moc"
