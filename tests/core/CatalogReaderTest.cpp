// Reading inputdat.txt into gAllRecords: the file's forms, and the failures with the user's
// answers in the run-time error message.
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "core/GEN_CatalogReader.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/LibErr_ErrorLibrary.h"
#include "platform/FileStatements.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <time.h>

using namespace testsupport;

namespace {
using Fields = QStringList; // the nine values of one entry

// The values are assigned in the order in which the file lists them. QStringList::value gives an
// empty string past the end, so a short list leaves the later members empty. Spare is not among
// the nine and keeps its default.
CatalogRecord record(const Fields& f) {
    CatalogRecord r;
    r.Category = f.value(0);
    r.Name = f.value(1);
    r.Author = f.value(2);
    r.Email = f.value(3);
    r.Rating = f.value(4);
    r.Description = f.value(5);
    r.Review = f.value(6);
    r.Package = f.value(7);
    r.InstallMethod = f.value(8);
    return r;
}

const Fields kCastle{"Action",          "Castle Run", "Ann Author",
                     "ann@example.org", "5",          "A fast level",
                     "Great fun",       "CastleRun",  "D"};
const Fields kMaze{"Puzzle", "Deep Maze", "Bob", "bob@example.org", "3", "Twisty",
                   "Hard",   "maze.exe",  "E"};

// The error numbers of the run-time error messages answered so far.
QList<int> reportedErrors() {
    QList<int> numbers;
    for (const SeenModal& m : seenModals()) {
        // The pattern is static, so it is compiled once and not for every message. A message
        // without an error number adds 0 to the list, which no expected list contains, so it
        // cannot pass unnoticed.
        static const QRegularExpression number(QStringLiteral("Error No\\.\\s*:\\s*(\\d+)"));
        numbers << number.match(m.text).captured(1).toInt();
    }
    return numbers;
}

// A catalog of n small entries; entry k has the name "Entry k".
QByteArray numberedCatalog(int n) {
    QByteArray text;
    // Counting starts at 1, so "Entry k" belongs at gAllRecords[k].
    for (int k = 1; k <= n; ++k)
        text += "Cat,Entry " + QByteArray::number(k) + ",A,a@b.c,1,Desc,Rev,Pkg,D\r\n";
    return text;
}

// What one read of the catalog gave: the entries, the count and the errors reported.
struct ReadResult {
    RecordArray records;
    int16_t count = 0;
    QList<int> errors;
    bool taken = false; // the entries split ahead were taken
};

// Child scenarios print what each message showed, then answer it; Abort ends the process.
void answerAndPrint(const QString& caption) {
    // The caption is captured by value: the function has returned long before the message appears
    // and this code runs.
    answerWith([caption](QWidget* modal) {
        const SeenModal& seen = seenModals().back();
        static const QRegularExpression desc(QStringLiteral("Error Desc\\. : ([^\\r\\n]*)"));
        // The count is printed as it stands while the message is up, which lets the parent see
        // that nothing had been read by then.
        std::printf("report: %s | count %d\n", qPrintable(desc.match(seen.text).captured(1)),
                    int(giAllCount));
        // The output is flushed before the click, since Abort ends the process and buffered text
        // could be lost with it.
        std::fflush(stdout);
        static_cast<QAbstractButton*>(findButton(modal, caption))->click();
    });
}

// This runs in a child process, because Abort would end the test program itself. The folder is
// empty, so the open fails, Retry fails in the same way and Abort answers the second message. The
// return value 42 would tell the parent that the program had gone on.
int missingFileRetryThenAbort() {
    resetProgram();
    QTemporaryDir dir;
    gsAppPath = dir.path();
    answerAndPrint(QStringLiteral("Retry"));
    answerAndPrint(QStringLiteral("Abort"));
    GEN_FillAllRecordsArray();
    return 42; // not reached
}

} // namespace
// The name registered here is the one that the parent test passes to runChild.
QUILL_CHILD(missingFileRetryThenAbort, missingFileRetryThenAbort)

class CatalogReaderTest : public QObject {
    Q_OBJECT
    QTemporaryDir mDir;

    void useCatalog(const QByteArray& bytes) { writeFile(mDir.filePath("inputdat.txt"), bytes); }
    void checkRecords(const QList<Fields>& entries) {
        QCOMPARE(int(giAllCount), int(entries.size()));
        // Entries start at index 1, so the array has one element more than the count and element 0
        // stays blank. An empty catalog still has that one element.
        QCOMPARE(gAllRecords.size(), std::size_t(entries.size()) + 1);
        QCOMPARE(gAllRecords[0], CatalogRecord{});
        for (int k = 0; k < entries.size(); ++k)
            QCOMPARE(gAllRecords[k + 1], record(entries[k]));
    }

private slots:
    void init() {
        resetProgram();
        // A file left open by a failed test would keep its number in use and upset the later
        // checks that FreeFile gives 1.
        platform::CloseAll();
        gsAppPath = mDir.path();
        QFile::remove(mDir.filePath("inputdat.txt"));
    }
    void cleanup() {
        // An answer still queued means that an expected message never came. Checked here, this
        // holds for every test without a line of its own.
        QCOMPARE(pendingAnswers(), 0);
        QCOMPARE(glProcStackCount, 0);
    }

    // Each row names a catalog fixture and the entries it must produce. Several fixtures differ
    // only in line ends or layout and expect the same two entries.
    void fileForms_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QList<Fields>>("entries");
        QTest::newRow("empty file") << "empty.txt" << QList<Fields>{};
        QTest::newRow("final line end") << "two_entries.txt" << QList<Fields>{kCastle, kMaze};
        QTest::newRow("no final line end")
            << "no_final_line_end.txt" << QList<Fields>{kCastle, kMaze};
        QTest::newRow("LF line ends") << "lf_only.txt" << QList<Fields>{kCastle, kMaze};
        // Values are read in groups of nine whatever the line breaks, so an entry may run over
        // lines and two may share one.
        QTest::newRow("entry split, two on one line")
            << "split_and_joined.txt" << QList<Fields>{kCastle, kMaze};
        QTest::newRow("quoted commas")
            << "quoted_commas.txt"
            << QList<Fields>{{"Action", "Castle Run, Part 2", "Ann", "ann@example.org", "5",
                              "Fast, short, loud", "Fun, really", "CastleRun2", "D"}};
        QTest::newRow("empty values")
            << "empty_values.txt"
            << QList<Fields>{{"Action", "", "Ann", "", "5", "", "", "CastleRun", "D"},
                             {"", "Deep Maze", "", "", "", "", "", "maze.exe", ""}};
        QTest::newRow("spaces") << "spaces.txt"
                                << QList<Fields>{{"Action", "Castle Run", "  Ann  ",
                                                  "ann@example.org", "5", "  padded  ", "Great fun",
                                                  "CastleRun", "D"}};
        // The euro sign and the curly quotes are bytes in Windows-1252 that Latin-1 does not use
        // for them, so a plain Latin-1 reading would fail here. The UTF-8 fixture has to give the
        // same text.
        const Fields accented{"Café",          "Ærø Island", "Renée",
                              "r@example.org", "5",          "Naïve € level",
                              "“Quoted”",      "AeroIsland", "D"};
        QTest::newRow("Windows-1252") << "cp1252.txt" << QList<Fields>{accented};
        QTest::newRow("UTF-8 with BOM") << "utf8.txt" << QList<Fields>{accented};
    }
    void fileForms() {
        QFETCH(QString, fixture);
        QFETCH(QList<Fields>, entries);
        useCatalog(readFile(dataPath("catalog/" + fixture)));
        // Whatever was there before is replaced.
        gAllRecords.assign(5, record(kMaze));
        // Five elements with a count of 4 match the layout of a filled array, so the read starts
        // from believable old data. None of it may survive, not even for the empty file.
        giAllCount = 4;
        GEN_FillAllRecordsArray();
        checkRecords(entries);
        QVERIFY(seenModals().empty());
        QCOMPARE(platform::FreeFile(), int16_t{1}); // the file was closed
    }

    void incompleteLastEntry_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<Fields>("last");
        // The file gives the first four values of its last entry. The remaining five, from the
        // rating on, are still those of the castle entry read before it.
        const Fields bobThenCastle{"Puzzle",          "Deep Maze", "Bob",
                                   "bob@example.org", "5",         "A fast level",
                                   "Great fun",       "CastleRun", "D"};
        QTest::newRow("Ignore") << "incomplete_last.txt" << QStringList{"Ignore"} << bobThenCastle;
        // Retry repeats the read that failed, and the file has not changed, so the same error is
        // reported again and Ignore is needed to go on.
        QTest::newRow("Retry fails again, then Ignore")
            << "incomplete_last.txt" << QStringList{"Retry", "Ignore"} << bobThenCastle;
        // An extra empty line counts as the start of an entry. It gives one empty value, which
        // goes to the category, and the other eight stay those of the castle entry.
        Fields emptyThenCastle = kCastle;
        emptyThenCastle[0] = QString();
        QTest::newRow("extra empty line")
            << "extra_empty_line.txt" << QStringList{"Ignore"} << emptyThenCastle;
    }
    void incompleteLastEntry() {
        QFETCH(QString, fixture);
        QFETCH(QStringList, answers);
        QFETCH(Fields, last);
        useCatalog(readFile(dataPath("catalog/" + fixture)));
        answerClicks(answers);
        GEN_FillAllRecordsArray();
        // Delivered values first, the previous entry's for the rest; then a normal end.
        checkRecords({kCastle, last});
        // One report of error 62 is expected for each answer. With Ignore, the values still
        // missing from the entry must not bring further messages.
        QCOMPARE(reportedErrors(), QList<int>(answers.size(), 62));
        QCOMPARE(platform::FreeFile(), int16_t{1});
    }

    // With the catalog read and split ahead, the read gives exactly what it gives without: the
    // entries split ahead are taken for a file that reads cleanly, and a file with an error is
    // read entry by entry, its errors reported at the same moment with the same answers.
    void readAheadGivesWhatTheReadGives_data() {
        QTest::addColumn<QByteArray>("catalog");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("taken");
        for (const char* fixture :
             {"two_entries.txt", "no_final_line_end.txt", "lf_only.txt", "split_and_joined.txt",
              "quoted_commas.txt", "empty_values.txt", "spaces.txt", "cp1252.txt", "utf8.txt"})
            QTest::newRow(fixture) << readFile(dataPath(QStringLiteral("catalog/") + fixture))
                                   << QStringList{} << true;
        // 32767 is the largest value of the int16_t count, so this is the longest catalog that
        // reads without an error and the longest that can be taken from the read ahead.
        QTest::newRow("32,767 entries") << numberedCatalog(32767) << QStringList{} << true;
        QTest::newRow("incomplete last entry")
            << readFile(dataPath("catalog/incomplete_last.txt")) << QStringList{"Ignore"} << false;
        QTest::newRow("extra empty line") << readFile(dataPath("catalog/extra_empty_line.txt"))
                                          << QStringList{"Retry", "Ignore"} << false;
        // One entry more makes the count overflow. That is an error to be reported, so the entries
        // split ahead must not be used.
        QTest::newRow("32,768 entries")
            << numberedCatalog(32767) + "Last,Entry 32768,A,a@b.c,1,D,R,P,D\r\n"
            << QStringList{"Ignore"} << false;
    }
    void readAheadGivesWhatTheReadGives() {
        QFETCH(QByteArray, catalog);
        QFETCH(QStringList, answers);
        QFETCH(bool, taken);
        useCatalog(catalog);
        letTheFileAge(mDir.filePath("inputdat.txt"));
        // Both runs go through the same reset, path and answers, so the read ahead is the only
        // difference between them.
        const auto readOnce = [&](bool ahead) {
            resetProgram();
            gsAppPath = mDir.path();
            answerClicks(answers);
            // The optional lets one function serve both runs. The object is created after
            // gsAppPath is set, and it lives until the return statement has asked whether its
            // entries were used.
            std::optional<GEN_CatalogReadAhead> readAhead;
            if (ahead)
                readAhead.emplace();
            GEN_FillAllRecordsArray();
            // The array is copied out here, before the next call of readOnce resets the program.
            return ReadResult{gAllRecords, giAllCount, reportedErrors(),
                              readAhead && readAhead->used()};
        };
        const ReadResult plain = readOnce(false);
        const ReadResult ahead = readOnce(true);
        // The equal results below would also hold if the read ahead were never used, so this is
        // checked separately.
        QCOMPARE(ahead.taken, taken);
        QCOMPARE(ahead.count, plain.count);
        QCOMPARE(ahead.errors, plain.errors);
        // The sizes are compared first because the loop indexes both arrays up to the size of the
        // plain one.
        QCOMPARE(ahead.records.size(), plain.records.size());
        for (std::size_t k = 0; k < plain.records.size(); ++k)
            QCOMPARE(ahead.records[k], plain.records[k]);
        QCOMPARE(platform::FreeFile(), int16_t{1});
    }

    // A catalog changed, or gone, after it was read ahead is read as it is then.
    void readAheadOfAnotherFileIsNotTaken_data() {
        QTest::addColumn<QString>("change");
        // Neither size nor modification time gives this change away, so comparing those two alone
        // would accept the old entries.
        QTest::newRow("rewritten, same size and time") << "rewritten";
        QTest::newRow("removed") << "removed";
        QTest::newRow("another program folder") << "moved";
    }
    void readAheadOfAnotherFileIsNotTaken() {
        QFETCH(QString, change);
        const QString path = mDir.filePath("inputdat.txt");
        useCatalog(readFile(dataPath("catalog/two_entries.txt")));
        letTheFileAge(path);
        QTemporaryDir other;
        // The read ahead is started while gsAppPath still names mDir and the catalog is unchanged.
        GEN_CatalogReadAhead readAhead;
        readAhead.wait(); // the change comes after the read
        if (change == "rewritten") {
            // The same bytes but the first, and the old modification time.
            const QDateTime modified = QFileInfo(path).lastModified();
            QByteArray text = readFile(path);
            // The first letter of "Action" is replaced, so the length stays the same and the
            // category becomes "Xction".
            text[0] = 'X';
            useCatalog(text);
            QFile file(path);
            // Writing the catalog gave it a new modification time, and setting the old one back
            // needs an open file. ReadWrite keeps the content, whereas WriteOnly would empty the
            // file.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        } else if (change == "removed") {
            QVERIFY(QFile::remove(path));
            // The entries split ahead would hide the missing file. The real read must fail with 53
            // instead, and that message needs an answer.
            answerClick(QStringLiteral("Ignore"));
        } else {
            // This catalog holds the same two entries, so the records cannot show which file was
            // read. Only used() can tell.
            writeFile(other.filePath("inputdat.txt"), readFile(dataPath("catalog/lf_only.txt")));
            gsAppPath = other.path();
        }
        GEN_FillAllRecordsArray();
        QVERIFY(!readAhead.used());
        if (change == "rewritten") {
            Fields first = kCastle;
            first[0] = QStringLiteral("Xction");
            checkRecords({first, kMaze});
        } else if (change == "removed") {
            QCOMPARE(reportedErrors(), QList<int>{53});
            checkRecords({});
        } else {
            checkRecords({kCastle, kMaze});
        }
    }

    void missingFileRetryAfterTheFileAppears() {
        // The catalog is written while the message is open, so the first attempt has already
        // failed and the Retry finds the file. One report of 53 is then all there may be.
        answerWith([this](QWidget* modal) {
            useCatalog(readFile(dataPath("catalog/two_entries.txt")));
            static_cast<QAbstractButton*>(findButton(modal, QStringLiteral("Retry")))->click();
        });
        GEN_FillAllRecordsArray();
        QCOMPARE(reportedErrors(), QList<int>{53});
        checkRecords({kCastle, kMaze});
    }

    void missingFileRetryThenAbortEndsTheProgram() {
        const ChildResult r = runChild(QStringLiteral("missingFileRetryThenAbort"));
        QCOMPARE(r.exitStatus, QProcess::NormalExit);
        QCOMPARE(r.exitCode, LIBERR_EXIT_AFTER_ERROR); // a failed run, for whoever started it
        // The first count asks for two reports of a missing file with nothing read, the second for
        // two reports in all. Together they rule out any other message.
        QCOMPARE(r.output.count(QStringLiteral("report: File not found | count 0")), 2);
        QCOMPARE(r.output.count(QStringLiteral("report: ")), 2);
    }

    void missingFileIgnoredReadsAnEmptyCatalog() {
        // Ignore on the failed open goes on to the loop test, which finds no characters in a file
        // that was never opened: one report, then the close and a normal end.
        answerClick(QStringLiteral("Ignore"));
        GEN_FillAllRecordsArray();
        QCOMPARE(reportedErrors(), QList<int>{53});
        // The entries of an ignored failure are those of an empty file: count 0 and only the blank
        // element 0.
        checkRecords({});
        QCOMPARE(platform::FreeFile(), int16_t{1});
    }

    void moreThan32767EntriesReportsTheOverflow() {
        QByteArray text = numberedCatalog(32767);
        text += "Last,Entry 32768,A,a@b.c,1,Desc,Rev,Pkg,D\r\n";
        useCatalog(text);
        answerClick(QStringLiteral("Ignore"));
        GEN_FillAllRecordsArray();
        QCOMPARE(reportedErrors(), QList<int>{6});
        // Ignore goes on with the read and the stores: the count stays, the last element takes
        // the extra entry.
        QCOMPARE(giAllCount, int16_t{32767});
        // 32767 + 1 does not fit the count, so the array does not grow either and keeps its 32768
        // elements, 0 to 32767. "Entry 32768" therefore replaces "Entry 32767" in the last one,
        // and the element before it is untouched.
        QCOMPARE(gAllRecords.size(), std::size_t{32768});
        QCOMPARE(gAllRecords[32766].Name, QStringLiteral("Entry 32766"));
        QCOMPARE(gAllRecords[32767].Category, QStringLiteral("Last"));
        QCOMPARE(gAllRecords[32767].Name, QStringLiteral("Entry 32768"));
    }

    void exactly32767EntriesReadCleanly() {
        useCatalog(numberedCatalog(32767));
        GEN_FillAllRecordsArray();
        QVERIFY(seenModals().empty());
        // This is the other side of the limit: the same catalog without the extra entry brings no
        // message, and the last element holds its own entry.
        QCOMPARE(giAllCount, int16_t{32767});
        QCOMPARE(gAllRecords[32767].Name, QStringLiteral("Entry 32767"));
        // Spare is not one of the nine values in the file, so reading must leave it empty even in
        // the last element.
        QVERIFY(gAllRecords[32767].Spare.isEmpty());
    }
};
QUILL_TEST(CatalogReaderTest)

#include "CatalogReaderTest.moc"
