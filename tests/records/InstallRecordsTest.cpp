// The install records on their own: the text read back as written, every damaged record refused
// with one message and taken as no record, the four states of the mark, and the byte-for-byte
// comparison of an installed folder with its pack.
#include "support/TestRegistry.h"

#include "platform/Batch.h"
#include "platform/shell/Descriptor.h"
#include "records/REC_Mark.h"
#include "records/REC_Record.h"
#include "records/REC_StateFolder.h"
#include "records/REC_Store.h"
#include "records/REC_Tree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::shell::UniqueFd;

namespace {

// Drives the install records from plain bytes up to whole folders: the text formats are parsed in
// memory, then stores write and read them on disk, then marks and comparisons run on real trees.
// The helpers build a pack, copy it as an installed folder and take snapshots that show whether a
// call changed anything. All cases share one temporary state folder, so what a case leaves for a
// levels folder is still there for the next store opened on it. Problem messages gather in one
// list that is emptied before each case, and many cases check its exact length.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed check here returns from this helper alone: the test counts as failed, but its
    // caller runs on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A pack of a few files and folders, written into `folder`.
void writePack(const QString& folder) {
    // Later cases rely on these names and sizes. The eight bytes of readme.txt, for instance, are
    // replaced by eight others to make an edit that the size does not show.
    writeFile(folder + QStringLiteral("/level.map"), QByteArray(3000, 'm'));
    writeFile(folder + QStringLiteral("/readme.txt"), "read me\n");
    writeFile(folder + QStringLiteral("/maps/one.map"), QByteArray(100, '1'));
    writeFile(folder + QStringLiteral("/maps/two.map"), QByteArray(200, '2'));
    writeFile(folder + QStringLiteral("/sounds/deep/wind.ogg"), QByteArray(50, 'w'));
    writeFile(folder + QStringLiteral("/sounds/rain.ogg"), QByteArray(60, 'r'));
}

// Copies files, folders and hidden entries. QFile::copy does not overwrite and its result is not
// looked at, so the target has to start without these files.
void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString path = it.next();
        // The rest of the path keeps its leading slash: from "/t/Pack1", the file
        // "/t/Pack1/maps/one.map" leaves "/maps/one.map". This needs `from` without a slash at its
        // end.
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

// Every file beneath `folder` with its bytes.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // Keys are relative to `folder`. A folder goes in as "<d>", so one made or removed shows
        // up as a difference too; a file that cannot be opened gets the same mark. Times and
        // permissions are not part of the snapshot.
        files.insert(path.mid(folder.size()),
                     it.fileInfo().isDir() || !file.open(QIODevice::ReadOnly) ? QByteArray("<d>")
                                                                              : file.readAll());
    }
    return files;
}

// A missing file gives "(none)" and not empty bytes, so it cannot pass for an empty file in a
// comparison.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// An empty optional means no record, true a complete install, false one begun or marked
// incomplete. The empty case is tested first because an empty optional must not be dereferenced.
QString stateText(std::optional<bool> state) {
    return !state   ? QStringLiteral("none")
           : *state ? QStringLiteral("installed")
                    : QStringLiteral("incomplete");
}

// The caller owns the descriptor and puts it into a UniqueFd. A failed open gives -1, which is
// also what cases pass on purpose where they have no pack to give.
int openDir(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A record that strains the text format: a space and a percent sign in the package name, and a
// path with a space, another with non-ASCII bytes, a line break and a percent sign. The damage
// rows search its written text for exact pieces, so a change here has to be carried over to them.
REC_Record sampleRecord() {
    REC_Record record;
    record.package = QStringLiteral("Frost Spire 100%");
    record.levels = QStringLiteral("/games/Levels");
    record.complete = true;
    record.installedAt = 1767000000;
    // The folder "maps" comes before the items inside it; an item whose folder is not listed is
    // refused on reading. File times are counted in nanoseconds, while installedAt is in seconds.
    record.items = {{"maps", REC_Kind::Folder, 0, 0},
                    {"maps/one map.map", REC_Kind::File, 100, 1767000000123456789},
                    {"maps/\xc3\xa9t\xc3\xa9\n%", REC_Kind::File, 0, 7},
                    {"link", REC_Kind::Link, 9, 8}};
    return record;
}

} // namespace

class InstallRecordsTest : public QObject {
    Q_OBJECT

    QTemporaryDir mState;
    // The problem messages reported since the current case, or the current data row, began.
    QStringList mTold;

private slots:
    // Runs once, before any case opens a store, so that the records land in the temporary folder
    // and not in the user's own state folder. The sink keeps `this` and adds to mTold for the rest
    // of the run.
    void initTestCase() {
        qputenv("XDG_STATE_HOME", QFile::encodeName(mState.path()));
        REC_SetProblemSink([this](const QString& text) { mTold << text; });
    }
    // Qt Test calls this before each data row as well, so a count of messages in mTold refers to
    // one row.
    void init() { mTold.clear(); }

    // Works in memory, without a store: what the writers of the record, the index and the journal
    // produce must be taken by their parsers and give equal values. The parsers are told which
    // package and levels folder to expect.
    void recordsReadBackAsWritten() {
        const REC_Record record = sampleRecord();
        const auto read = REC_ParseRecord(REC_WriteRecord(record), record.package, record.levels);
        QVERIFY2(read.value, qPrintable(read.problem));
        QCOMPARE(*read.value, record);
        // The other shape of a record: not complete, with the name of a partial folder and no
        // items at all.
        REC_Record incomplete = record;
        incomplete.complete = false;
        incomplete.partial = ".partial-copy-1f2e";
        incomplete.items.clear();
        const auto again =
            REC_ParseRecord(REC_WriteRecord(incomplete), record.package, record.levels);
        QVERIFY2(again.value, qPrintable(again.problem));
        QCOMPARE(*again.value, incomplete);
        // A file dated before 1970 keeps its time.
        REC_Record old = record;
        // 315,619,200 seconds are 3,653 days, which leads from 1970 back to the turn of 1960. The
        // minus sign and all nine digits of the fraction must survive the text.
        old.items.push_back({"maps/1960.map", REC_Kind::File, 5, -315619200123456789});
        const auto readOld = REC_ParseRecord(REC_WriteRecord(old), record.package, record.levels);
        QVERIFY2(readOld.value, qPrintable(readOld.problem));
        QCOMPARE(*readOld.value, old);
        const REC_Index index{record.levels,
                              {{record.package, true}, {QStringLiteral("B"), false}}};
        const auto readIndex = REC_ParseIndex(REC_WriteIndex(index), record.levels);
        QVERIFY2(readIndex.value, qPrintable(readIndex.problem));
        QCOMPARE(*readIndex.value, index);
        using Change = REC_JournalLine::Change;
        // Covers each kind of change used here, with Started both with and without a partial
        // folder, and a name with a space that must not be split in two.
        const std::vector<REC_JournalLine> changes = {{Change::Installed, record.package, {}},
                                                      {Change::Started, "B", ".partial-copy-1f"},
                                                      {Change::Started, "C d", {}},
                                                      {Change::Incomplete, "B", {}},
                                                      {Change::Removed, "C d", {}}};
        QByteArray journal = REC_WriteJournalHead(record.levels);
        // A head with no line after it is a valid journal without changes, unlike the empty text,
        // which is refused as damaged.
        const auto readHead = REC_ParseJournal(journal, record.levels);
        QVERIFY2(readHead.value && readHead.value->empty(), qPrintable(readHead.problem));
        // Lines are simply added to the end, as a journal grows on disk, so each must stand on its
        // own.
        for (const REC_JournalLine& line : changes)
            journal += REC_WriteJournalLine(line);
        const auto readJournal = REC_ParseJournal(journal, record.levels);
        QVERIFY2(readJournal.value, qPrintable(readJournal.problem));
        QCOMPARE(*readJournal.value, changes);
    }

    // A click's entries share one store: each change is a line of the journal (the index is not
    // rewritten meanwhile), read by every other store at once, and folded into the index when
    // the click ends: the journal gone, an operation begun recorded in the entry's list with its
    // partial folder, and no temporary file left.
    void aClickJournalsItsChangesAndFoldsThemOnce() {
        const QString levels = QStringLiteral("/games/Journal");
        REC_Record a = sampleRecord();
        a.package = QStringLiteral("A");
        a.levels = levels;
        REC_Record old = a;
        old.package = QStringLiteral("Old");
        // Written before the click begins, so that an index exists whose bytes can be compared
        // while the journal grows.
        QVERIFY(REC_Store(levels).write(old));
        const QString folder = REC_Store(levels).folderPath();
        const QByteArray indexBefore = readAll(folder + QStringLiteral("/index"));
        // Opens a new store at each call, so the answers come from what is on disk and not from
        // what the click's store remembers.
        const auto seen = [&] {
            REC_Store reading(levels, true);
            return QStringList{stateText(reading.state("Old")), stateText(reading.state("A")),
                               stateText(reading.state("B")),
                               QString::fromLatin1(reading.record("B")
                                                       ? reading.record("B")->partial
                                                       : QByteArray("no record"))};
        };
        const QStringList expected{"installed", "installed", "incomplete", ".partial-copy-ab"};
        {
            const platform::Batch click;
            const std::shared_ptr<REC_Store> store = REC_Store::forClick(levels);
            // A slash at the end names the same levels folder, so the click's store is shared and
            // not made a second time.
            QCOMPARE(REC_Store::forClick(levels + QLatin1Char('/')), store);
            QVERIFY(store->markIncomplete("A"));
            QVERIFY(store->write(a));
            QVERIFY(store->markIncomplete("B", ".partial-copy-ab"));
            QVERIFY(store->markIncomplete("C", ".partial-copy-cd"));
            // C is begun and removed within the click, so its list must be absent from the files
            // checked at the end.
            QVERIFY(store->remove("C"));
            QCOMPARE(store->record("B")->partial, ".partial-copy-ab");
            // The index still has its old bytes although five changes were made, so `seen` below
            // can know of A and B from the journal alone.
            QCOMPARE(readAll(folder + QStringLiteral("/index")), indexBefore);
            QCOMPARE(seen(), expected);
        }
        // The same answers once the click is over, now that the changes have been folded into the
        // index and the lists.
        QCOMPARE(seen(), expected);
        QStringList files{REC_Store::listName("A"), REC_Store::listName("B"),
                          REC_Store::listName("Old"), "index"};
        files.sort();
        // The exact list of files, hidden ones included: a journal left behind, a temporary file
        // or a list for C would each make it differ.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
        QVERIFY2(mTold.isEmpty(), qPrintable(mTold.join('\n')));
    }

    // A line the disk took only part of is cut off again, so the lines around it stay readable;
    // and a journal removed meanwhile (folded by another store) is begun anew, not appended to
    // where no reader finds it.
    void aClickJournalSurvivesAFailedLineAndARemovedJournal() {
        // A levels folder of its own, removed at the end of the case, keeps the marks made here
        // away from the others.
        const QString levels = QStringLiteral("/games/Failed");
        const QString journal = REC_Store(levels).folderPath() + QStringLiteral("/journal");
        {
            const platform::Batch click;
            const std::shared_ptr<REC_Store> store = REC_Store::forClick(levels);
            QVERIFY(store->markIncomplete("A"));
            // Room for a few bytes of the next line only.
            rlimit was{};
            QVERIFY(::getrlimit(RLIMIT_FSIZE, &was) == 0);
            // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit come
            // back as an error that the store can handle.
            const auto previous = ::signal(SIGXFSZ, SIG_IGN);
            rlimit tight = was;
            // The limit is the journal's size plus five bytes: a journal of 60 bytes may grow to
            // 65, while the next line needs more than 200. Only the soft limit is lowered, so it
            // can be raised again afterwards.
            tight.rlim_cur = rlim_t(QFileInfo(journal).size() + 5);
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &tight) == 0);
            const bool written = store->markIncomplete(QString(200, QLatin1Char('B')));
            // The limit holds for every file this process writes, and a failed QVERIFY leaves the
            // function. So the limit and the signal are put back before the result is checked.
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &was) == 0);
            ::signal(SIGXFSZ, previous);
            QVERIFY(!written);
            // Had the torn bytes stayed, this line would be joined to them and the journal could
            // not be read. A, from before the failure, and C, from after it, must both be found,
            // and the failed entry must not.
            QVERIFY(store->markIncomplete("C"));
            REC_Store reading(levels, true);
            QCOMPARE(reading.state("A"), std::optional<bool>(false));
            QCOMPARE(reading.state("C"), std::optional<bool>(false));
            QCOMPARE(reading.state(QString(200, QLatin1Char('B'))), std::nullopt);

            // Stands for another store that folded the journal away while this one may still hold
            // it open. D has to reach a file that a new store finds under the journal's name.
            QVERIFY(QFile::remove(journal));
            QVERIFY(store->markIncomplete("D"));
            QCOMPARE(REC_Store(levels, true).state("D"), std::optional<bool>(false));
        }
        // A message about the failed write is allowed; one saying that the records cannot be used
        // would mean that a torn line was left for readers.
        for (const QString& told : mTold)
            QVERIFY2(!told.contains(QStringLiteral("cannot be used")), qPrintable(told));
        QVERIFY(QDir(REC_Store(levels).folderPath()).removeRecursively());
    }

    // A click whose journal would pass half of what is read of it folds it at once and starts
    // another, so that it is never too large to be read: every mark stays findable.
    void aLongClickKeepsItsJournalWithinItsBound() {
        const QString levels = QStringLiteral("/games/Long");
        const QString journal = REC_Store(levels).folderPath() + QStringLiteral("/journal");
        // Each line is longer than 100,000 bytes, so this many pass half of the bound for certain.
        // With a bound of 8 MiB, for example, 4,194,304 / 100,000 gives 41, and ten more make 51
        // entries.
        const int count = int(kRecordLargestJournal / 2 / 100000) + 10;
        qint64 largest = 0;
        {
            const platform::Batch click;
            for (int k = 0; k < count; ++k) {
                // The number in front keeps the long names apart.
                QVERIFY(REC_Store::forClick(levels)->markIncomplete(
                    QString::number(k) + QString(100000, QLatin1Char('p'))));
                // Measured after each change, since the journal shrinks or disappears when it is
                // folded and its size at the end would say nothing about its peak.
                largest = std::max(largest, QFileInfo(journal).size());
            }
            // Read while the click is still open: the earlier marks have been folded and the
            // latest may still be in the journal, and a reader must find them all.
            REC_Store reading(levels, true);
            for (int k = 0; k < count; ++k)
                QCOMPARE(reading.state(QString::number(k) + QString(100000, QLatin1Char('p'))),
                         std::optional<bool>(false));
        }
        // Above zero shows that a journal was in use at all; the upper end is the size at which it
        // has to be folded.
        QVERIFY(largest > 0 && largest <= kRecordLargestJournal / 2);
        QVERIFY(!QFileInfo::exists(journal));
        // There are at least ten entries, numbered from 0, so number 9 exists whatever the bound
        // is.
        QCOMPARE(REC_Store(levels, true).state(QStringLiteral("9") + QString(100000, 'p')),
                 std::optional<bool>(false));
        QVERIFY2(mTold.isEmpty(), qPrintable(mTold.join('\n')));
        QVERIFY(QDir(REC_Store(levels).folderPath()).removeRecursively());
    }

    void damagedJournalIsNoRecord_data() {
        QTest::addColumn<QByteArray>("text");
        // A valid head for the levels folder the case reads, so that the rows built on it are
        // refused for what follows it.
        const QByteArray head = REC_WriteJournalHead(QStringLiteral("/games/Torn"));
        QTest::newRow("empty") << QByteArray();
        // The last line has no line break. The whole journal is refused for it, the complete line
        // before it included.
        QTest::newRow("truncated in a line") << head + "installed A\nstarted B";
        QTest::newRow("another levels folder")
            << REC_WriteJournalHead(QStringLiteral("/games/Other")) + "installed A\n";
        QTest::newRow("an unknown change") << head + "replaced A\n";
        // A partial folder is a single name beside the entry, so neither ".." nor a name with a
        // slash is accepted.
        QTest::newRow("a partial folder climbing out") << head + "started A ..\n";
        QTest::newRow("a partial folder in a folder") << head + "started A x/y\n";
        QTest::newRow("a partial folder on a change that has none")
            << head + "installed A .partial-copy-1\n";
        QTest::newRow("no name") << head + "installed\n";
        QTest::newRow("not a journal") << QByteArray("#!/bin/sh\nrm -rf /\n");
    }

    // A damaged journal is told once and the levels folder counts as having no records, as with
    // a damaged index; the next click's first change writes the records afresh.
    void damagedJournalIsNoRecord() {
        QFETCH(QByteArray, text);
        const QString levels = QStringLiteral("/games/Torn");
        REC_Record a = sampleRecord();
        a.package = QStringLiteral("A");
        a.levels = levels;
        QVERIFY(!REC_ParseJournal(text, levels).value);
        // A is recorded properly first. That it is unknown afterwards is therefore the journal's
        // doing.
        QVERIFY(REC_Store(levels).write(a));
        const QString folder = REC_Store(levels).folderPath();
        writeFile(folder + QStringLiteral("/journal"), text);
        // Two separate stores read the same damaged journal, yet there is one message: what has
        // been told is remembered beyond the life of a store.
        QVERIFY(!REC_Store(levels, true).state("A"));
        QVERIFY(!REC_Store(levels, true).state("A"));
        QCOMPARE(mTold.size(), 1);
        QVERIFY2(mTold.first().contains(QStringLiteral("/journal cannot be used")),
                 qPrintable(mTold.first()));
        {
            const platform::Batch click;
            REC_Record b = a;
            b.package = QStringLiteral("B");
            // The first change of this click replaces the damaged records, and the second must
            // join the new ones and not start over again.
            QVERIFY(REC_Store::forClick(levels)->write(b));
            QVERIFY(REC_Store::forClick(levels)->markIncomplete("C", ".partial-copy-c"));
        }
        REC_Store reading(levels, true);
        // A does not come back: the records from before the damage are given up, and only what
        // this click recorded counts.
        QVERIFY(!reading.state("A"));
        QCOMPARE(reading.state("B"), std::optional<bool>(true));
        QCOMPARE(reading.state("C"), std::optional<bool>(false));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/journal")));
        // Still the one message from before, so starting the records afresh reports nothing
        // further.
        QCOMPARE(mTold.size(), 1);
        QVERIFY(QDir(folder).removeRecursively());
    }

    // A store of its own within a click (none of the click's journal) rewrites the index whole
    // for each entry, so what the click recorded is read back at every step; what waits for the
    // click's end (the flush to the disk) runs once, when the outermost batch closes, the last
    // wish of a key standing for the earlier ones.
    void aClickRecordsEachEntryAndWaitsOnceForTheDisk() {
        const QString levels = QStringLiteral("/games/Batch");
        // Declared outside the click because the callbacks refer to it and run while the outermost
        // batch is closing.
        QStringList done;
        {
            const platform::Batch click;
            for (const QString& package : {QStringLiteral("A"), QStringLiteral("B")}) {
                REC_Record record = sampleRecord();
                record.package = package;
                record.levels = levels;
                REC_Store(levels).write(record);
                // A new store sees the entry at once although the batch is open: what waits for
                // its end is the flush, not the record.
                QCOMPARE(REC_Store(levels, true).state(package), std::optional<bool>(true));
            }
            {
                // Closing this inner batch runs nothing. Its wish for "k" passes to the click,
                // where the next one for "k" takes its place, so "first" is never added.
                const platform::Batch inner; // part of the click
                platform::Batch::whenDone("k", [&] { done << "first"; });
            }
            platform::Batch::whenDone("k", [&] { done << "k"; });
            platform::Batch::whenDone("m", [&] { done << "m"; });
            QCOMPARE(done, QStringList());
        }
        // One call for each key, "k" before "m", both made when the outer batch closed.
        QCOMPARE(done, (QStringList{"k", "m"}));
        platform::Batch::whenDone("k", [&] { done << "now"; }); // no click: at once
        QCOMPARE(done.last(), QStringLiteral("now"));
        QVERIFY2(mTold.isEmpty(), qPrintable(mTold.join('\n')));
    }

    // Most rows take the written sample and damage one place in it.
    void damagedRecordsAreRefused_data() {
        QTest::addColumn<QByteArray>("text");
        const REC_Record record = sampleRecord();
        const QByteArray good = REC_WriteRecord(record);
        // Changes every occurrence of `from`. If the sample no longer contains that piece the text
        // stays good, and the row fails because the record is accepted.
        const auto replaced = [&](const char* from, const QByteArray& to) {
            QByteArray text = good;
            return text.replace(from, to);
        };
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated in a line") << good.left(good.size() - 3);
        // Cuts just before the link's line, so each line that is left is whole. What gives it away
        // is the missing closing line with the count of items.
        QTest::newRow("truncated at a line end") << good.left(good.indexOf("\nl ") + 1);
        // 3 << 20 is 3,145,728 bytes for a single name. The case also checks that the message
        // about it stays short.
        QTest::newRow("a line of megabytes")
            << replaced("d maps\n", "d maps\nf 1 1 maps/" + QByteArray(3 << 20, 'x') + '\n');
        QTest::newRow("a path climbing out") << replaced("d maps\n", "d maps\nd maps/../..\n");
        QTest::newRow("an absolute path") << replaced("d maps\n", "d maps\nd /etc\n");
        QTest::newRow("a NUL in a path") << replaced("d maps\n", "d maps\nd maps/a%00b\n");
        // "%6D" stands for "m", so the path would decode to the same name. It is refused because a
        // byte that needs no escape has one accepted spelling, the plain one.
        QTest::newRow("a plain byte escaped") << replaced("one%20map", "one%20%6Dap");
        QTest::newRow("another entry's name") << replaced("Frost%20Spire", "Other");
        QTest::newRow("another levels folder") << replaced("/games/Levels", "/elsewhere");
        QTest::newRow("an item twice") << replaced("d maps\n", "d maps\nd maps\n");
        QTest::newRow("an item outside a listed folder")
            << replaced("d maps\n", "d maps\nf 1 1 sounds/x\n");
        // The sample lists four items, and its closing line has to say four.
        QTest::newRow("a count that does not fit") << replaced("end 4", "end 5");
        QTest::newRow("a line after the end") << good + "d more\n";
        QTest::newRow("a negative size") << replaced("f 100 ", "f -100 ");
        // Nought is written without a sign, so "-0" is refused although a number parser would read
        // it as 0.
        QTest::newRow("a time of minus nought") << replaced(" 1767000000123456789 ", " -0 ");
        QTest::newRow("a time of two minus signs")
            << replaced(" 1767000000123456789 ", " --1767000000123456789 ");
        QTest::newRow("not a record") << QByteArray("#!/bin/sh\nrm -rf /\n");
    }

    // Through the store: one message for the record (also when it is read again), and the entry
    // counts as having no record. Nothing is written or removed meanwhile.
    void damagedRecordsAreRefused() {
        QFETCH(QByteArray, text);
        const REC_Record record = sampleRecord();
        QVERIFY(!REC_ParseRecord(text, record.package, record.levels).value);
        REC_Store store(record.levels);
        // A good record is stored first, so that the store knows the entry; then the file with its
        // list of items is overwritten with the damaged text.
        QVERIFY(store.write(record));
        const QString list = store.folderPath() + QLatin1Char('/') +
                             QString::fromLatin1(REC_Store::listName(record.package));
        writeFile(list, text);
        // Taken after the damage, so the comparison at the end shows that reading neither repaired
        // nor removed the file.
        const auto before = snapshot(mState.path());
        REC_Store reading(record.levels);
        QVERIFY(!reading.record(record.package));
        QVERIFY(!reading.record(record.package));
        REC_Store again(record.levels);
        QVERIFY(!again.record(record.package));
        // Three reads through two stores, and one message.
        QCOMPARE(mTold.size(), 1);
        QVERIFY2(mTold.first().contains(QStringLiteral("cannot be used")), qPrintable(mTold[0]));
        // Keeps a damaged line of megabytes from being quoted whole in the message.
        QVERIFY(mTold.first().size() < 2000);
        QCOMPARE(snapshot(mState.path()), before);
    }

    // The damage is in the index this time, the file that tells which entries there are, so a
    // single bad name in it takes away the state of the others as well.
    void damagedIndexIsNoRecord() {
        REC_Store store(QStringLiteral("/games/Other"));
        // The lambda's record is assigned to the temporary from sampleRecord(), and that is what
        // gets written: the sample with its levels folder changed to the one this store is for.
        QVERIFY(store.write(sampleRecord() = [] {
            REC_Record r = sampleRecord();
            r.levels = QStringLiteral("/games/Other");
            return r;
        }()));
        // The head is in order; the line that spoils the index is an entry name that would climb
        // out of the folder.
        writeFile(store.folderPath() + QStringLiteral("/index"),
                  "Quillmere install index 1\nlevels /games/Other\ninstalled ../x\n");
        REC_Store reading(QStringLiteral("/games/Other"));
        QVERIFY(!reading.state(sampleRecord().package));
        QCOMPARE(mTold.size(), 1);
    }

    // The state folder is this user's alone, and a record replaced whole leaves no temporary file.
    void stateFolderIsPrivate() {
        REC_Store store(QStringLiteral("/games/Private"));
        REC_Record record = sampleRecord();
        record.levels = store.levels();
        QVERIFY(store.write(record));
        // Marking a complete entry as incomplete must keep its list of items, which is compared
        // below.
        QVERIFY(store.markIncomplete(record.package));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(REC_StateFolder()).constData(), &st), 0);
        // The mask leaves the permission bits without the file type; 0700 gives access to the
        // owner and to nobody else.
        QCOMPARE(st.st_mode & 0777, 0700u);
        QCOMPARE(::stat(QFile::encodeName(store.folderPath()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        // The index and the entry's list. Hidden files are counted, so a leftover temporary file
        // would make three.
        QCOMPARE(QDir(store.folderPath()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        REC_Store reading(store.levels());
        QCOMPARE(reading.state(record.package), std::optional<bool>(false));
        QCOMPARE(reading.record(record.package)->items, record.items);
        QVERIFY(reading.remove(record.package));
        QVERIFY(!REC_Store(store.levels()).state(record.package));
        // Removing the entry deletes its list, while the index stays even with no entry in it.
        QCOMPARE(QDir(store.folderPath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("index")});
        QVERIFY(mTold.isEmpty());
    }

    // The mark goes by names and sizes, so the edit of equal size still counts as installed;
    // finding it is the job of the byte comparison. Without a usable record the pack takes the
    // record's place: a folder that matches it is installed, any other is foreign.
    void markTellsFourStates_data() {
        QTest::addColumn<QString>("change"); // what happens after a complete install
        QTest::addColumn<int>("state");
        QTest::newRow("as installed") << "" << int(REC_MarkState::Installed);
        QTest::newRow("a file resized") << "resize" << int(REC_MarkState::Changed);
        QTest::newRow("a file removed") << "remove" << int(REC_MarkState::Changed);
        QTest::newRow("a file added") << "add" << int(REC_MarkState::Changed);
        QTest::newRow("an edit of the same size") << "edit" << int(REC_MarkState::Installed);
        QTest::newRow("incomplete") << "incomplete" << int(REC_MarkState::Incomplete);
        QTest::newRow("no record, the pack's names and sizes")
            << "forget" << int(REC_MarkState::Installed);
        QTest::newRow("no record, other files") << "forget+add" << int(REC_MarkState::Foreign);
        QTest::newRow("a damaged record, the pack's files")
            << "damage" << int(REC_MarkState::Installed);
        QTest::newRow("no folder") << "delete" << int(REC_MarkState::None);
    }

    // Installs and records a pack, applies one change, then works out the mark from a new store,
    // so that nothing remembered from the installation can help.
    void markTellsFourStates() {
        QFETCH(QString, change);
        QFETCH(int, state);
        QTemporaryDir root;
        const QString pack = root.filePath(QStringLiteral("collection/Pack1"));
        const QString levels = root.filePath(QStringLiteral("Levels"));
        writePack(pack);
        copyTree(pack, levels + QStringLiteral("/Pack1"));
        const UniqueFd levelsFd(openDir(levels));
        const UniqueFd packFd(openDir(pack));
        {
            REC_Store store(levels);
            // Without a pack (-1) the record is made from the installed folder itself, which at
            // this point is an exact copy.
            QVERIFY(REC_RecordInstall(store, QStringLiteral("Pack1"), levelsFd.get(), -1));
        }
        const QString installed = levels + QStringLiteral("/Pack1");
        if (change == QLatin1String("resize"))
            writeFile(installed + QStringLiteral("/maps/one.map"), "short");
        if (change == QLatin1String("remove"))
            QVERIFY(QFile::remove(installed + QStringLiteral("/sounds/deep/wind.ogg")));
        // Matches "add" and "forget+add" alike. The test for "forget" further down matches the
        // combined row too, so that row gets both changes.
        if (change.endsWith(QLatin1String("add")))
            writeFile(installed + QStringLiteral("/saves/game1.sav"), "saved");
        if (change == QLatin1String("edit"))
            writeFile(installed + QStringLiteral("/readme.txt"), "READ ME\n");
        if (change == QLatin1String("incomplete"))
            QVERIFY(REC_Store(levels).markIncomplete(QStringLiteral("Pack1")));
        if (change.startsWith(QLatin1String("forget")))
            QVERIFY(REC_Store(levels).remove(QStringLiteral("Pack1")));
        if (change == QLatin1String("damage")) {
            REC_Store store(levels);
            writeFile(store.folderPath() + QLatin1Char('/') +
                          QString::fromLatin1(REC_Store::listName(QStringLiteral("Pack1"))),
                      "garbage");
        }
        if (change == QLatin1String("delete"))
            QVERIFY(QDir(installed).removeRecursively());
        // Covers the pack and the levels folder. The records lie in the state folder outside
        // `root`, so a record written by the mark does not count as a change here.
        const auto before = snapshot(root.path());
        REC_Store store(levels);
        QCOMPARE(int(REC_WorkOutMark(store, QStringLiteral("Pack1"), levelsFd.get(), packFd.get())),
                 state);
        QCOMPARE(snapshot(root.path()), before); // the mark only looks
        // A folder taken as installed is recorded as such, and so known without the pack.
        if (change == QLatin1String("forget") || change == QLatin1String("damage")) {
            // The pack is withheld (-1) this time, so the answer has to come from the record that
            // the first call made.
            REC_Store later(levels);
            QCOMPARE(later.state(QStringLiteral("Pack1")), std::optional<bool>(true));
            QCOMPARE(int(REC_WorkOutMark(later, QStringLiteral("Pack1"), levelsFd.get(), -1)),
                     int(REC_MarkState::Installed));
        }
        // The unreadable list is reported once; the other changes are ordinary states and give no
        // message.
        QCOMPARE(mTold.size(), change == QLatin1String("damage") ? 1 : 0);
    }

    // A replacement's record holds only the pack's items, not what the player added.
    void replacementRecordsThePackAlone() {
        QTemporaryDir root;
        const QString pack = root.filePath(QStringLiteral("Pack1"));
        const QString levels = root.filePath(QStringLiteral("Levels"));
        writePack(pack);
        copyTree(pack, levels + QStringLiteral("/Pack1"));
        writeFile(levels + QStringLiteral("/Pack1/saves/one.sav"), "saved");
        const UniqueFd levelsFd(openDir(levels));
        const UniqueFd packFd(openDir(pack));
        REC_Store store(levels);
        // With the pack's descriptor given, the items to record are those of the pack.
        QVERIFY(REC_RecordInstall(store, QStringLiteral("Pack1"), levelsFd.get(), packFd.get()));
        const auto record = REC_Store(levels).record(QStringLiteral("Pack1"));
        QVERIFY(record);
        // Had saves/one.sav been recorded too, the two counts would differ.
        QCOMPARE(record->items.size(), REC_ListTree(packFd.get()).items.size());
    }

    // A folder that is extra or missing as a whole gives one line with a slash at its end, not a
    // line for each file in it. The last row shows the order: by path, with the kinds mixed, and
    // not in the order of the seeds.
    void verifyFindsSeededDifferences_data() {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QStringList>("expected"); // "missing x", "changed y", "extra z"
        QTest::newRow("none") << "" << QStringList{};
        QTest::newRow("a file truncated") << "truncate" << QStringList{"changed level.map"};
        QTest::newRow("a file deleted") << "delete" << QStringList{"missing maps/two.map"};
        QTest::newRow("an edit of the same size") << "edit" << QStringList{"changed readme.txt"};
        QTest::newRow("a file added") << "add" << QStringList{"extra saves/"};
        QTest::newRow("a file added in a folder")
            << "add-in" << QStringList{"extra maps/three.map"};
        QTest::newRow("a folder removed") << "rmdir" << QStringList{"missing sounds/"};
        // A different kind of item under the same name is one change, not one missing item and one
        // extra.
        QTest::newRow("a file for a folder") << "file-for-folder" << QStringList{"changed maps"};
        QTest::newRow("all at once")
            << "truncate,delete,edit,add,rmdir"
            << QStringList{"changed level.map", "missing maps/two.map", "changed readme.txt",
                           "extra saves/", "missing sounds/"};
    }

    // Applies the seeds to a copy of the pack and compares the two trees through open descriptors.
    // Bytes count here, so the edit of equal size is found, unlike in the mark.
    void verifyFindsSeededDifferences() {
        QFETCH(QString, seed);
        QFETCH(QStringList, expected);
        QTemporaryDir root;
        const QString pack = root.filePath(QStringLiteral("Pack1"));
        const QString installed = root.filePath(QStringLiteral("Levels/Pack1"));
        writePack(pack);
        copyTree(pack, installed);
        // Skipping empty parts makes the row with an empty seed a run without any change.
        const QStringList seeds = seed.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& s : seeds) {
            if (s == QLatin1String("truncate"))
                writeFile(installed + QStringLiteral("/level.map"), QByteArray(1500, 'm'));
            if (s == QLatin1String("delete"))
                QVERIFY(QFile::remove(installed + QStringLiteral("/maps/two.map")));
            if (s == QLatin1String("edit"))
                writeFile(installed + QStringLiteral("/readme.txt"), "read mE\n");
            if (s == QLatin1String("add"))
                writeFile(installed + QStringLiteral("/saves/a/b.sav"), "saved");
            if (s == QLatin1String("add-in"))
                writeFile(installed + QStringLiteral("/maps/three.map"), "3");
            if (s == QLatin1String("rmdir"))
                QVERIFY(QDir(installed + QStringLiteral("/sounds")).removeRecursively());
            if (s == QLatin1String("file-for-folder")) {
                // The folder has to go first, as no file can be written under the name of a
                // folder.
                QVERIFY(QDir(installed + QStringLiteral("/maps")).removeRecursively());
                writeFile(installed + QStringLiteral("/maps"), "x");
            }
        }
        const auto before = snapshot(root.path());
        const UniqueFd packFd(openDir(pack));
        const UniqueFd installedFd(openDir(installed));
        const REC_Comparison found = REC_CompareTrees(packFd.get(), installedFd.get());
        // Checked before the differences, since a comparison that broke off could leave some out.
        QCOMPARE(found.error, 0);
        QStringList lines;
        // The path already carries the slash that marks a folder, so the text needs nothing added
        // to it.
        for (const REC_Difference& d : found.differences)
            lines << QLatin1String(d.change == REC_Change::Missing   ? "missing "
                                   : d.change == REC_Change::Changed ? "changed "
                                                                     : "extra ") +
                         QString::fromUtf8(d.path);
        QCOMPARE(lines, expected);
        QCOMPARE(snapshot(root.path()), before);
    }

    // A link in the installed folder is compared as a link, never followed out of it.
    void linksAreNotFollowed() {
        QTemporaryDir root;
        const QString pack = root.filePath(QStringLiteral("Pack1"));
        const QString installed = root.filePath(QStringLiteral("Levels/Pack1"));
        writePack(pack);
        copyTree(pack, installed);
        QVERIFY(QDir(installed + QStringLiteral("/maps")).removeRecursively());
        // The link leads to the pack's own maps folder. Followed, it would show equal files and no
        // difference at all, so the one expected change shows that the link itself was compared.
        QVERIFY(QFile::link(pack + QStringLiteral("/maps"), installed + QStringLiteral("/maps")));
        const UniqueFd packFd(openDir(pack));
        const UniqueFd installedFd(openDir(installed));
        const REC_Comparison found = REC_CompareTrees(packFd.get(), installedFd.get());
        QCOMPARE(found.differences, (std::vector<REC_Difference>{{REC_Change::Changed, "maps"}}));
        const REC_Listing listing = REC_ListTree(installedFd.get());
        QCOMPARE(listing.error, 0);
        // The listing may hold the link as "maps", but an item below it would mean that the walk
        // went through the link.
        for (const REC_Item& item : listing.items)
            QVERIFY(!item.path.startsWith("maps/"));
    }
};

QUILL_TEST(InstallRecordsTest)
#include "InstallRecordsTest.moc"
