// The copies between the record arrays and the main list built from gListRecords.
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "core/GEN_RecordViews.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/LibErr_ErrorLibrary.h"
#include "platform/Elements.h"
#include "platform/RuntimeError.h"
#include "ui/frmMainForm.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace testsupport;

namespace {
// Every text but the rating, the category and the install method comes from the arguments, so
// entries with different names differ in several fields and a mixed-up copy shows. Spare is left
// unset; the tests rely on it being empty.
CatalogRecord entry(const QString& name, const QString& author = QStringLiteral("Author")) {
    CatalogRecord r;
    r.Category = QStringLiteral("Puzzle");
    r.Name = name;
    r.Author = author;
    r.Email = name + QStringLiteral("@example.org");
    r.Rating = QStringLiteral("Good");
    r.Description = QStringLiteral("About ") + name;
    r.Review = QStringLiteral("Review of ") + name;
    r.Package = name;
    r.InstallMethod = QStringLiteral("D");
    return r;
}

// Only gAllRecords and giAllCount are set here. A test that needs the result or list array filled
// has to call the GEN_Copy functions afterwards. The reset leaves the empty element 0 in place, so
// entries[0] lands at gAllRecords[1].
void setAll(const std::vector<CatalogRecord>& entries) {
    GLBL_ResetArray(gAllRecords);
    for (const CatalogRecord& r : entries)
        gAllRecords.push_back(r);
    // The count leaves out element 0: three entries give a count of 3 and an array of size 4.
    giAllCount = static_cast<int16_t>(entries.size());
}

// Names run from 1 as the record arrays do, so "Level 2" is at index 1 of this vector but at
// element 2 once setAll has stored it. A count of 0 gives an empty vector.
std::vector<CatalogRecord> named(int count) {
    std::vector<CatalogRecord> v;
    for (int k = 1; k <= count; ++k)
        v.push_back(entry(QStringLiteral("Level %1").arg(k)));
    return v;
}

// Rows are read by index and not looked up by name, so equal and empty names stay separate strings
// in the result.
QStringList listLines(NameListBox* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->lineText(i);
    return lines;
}

// The order must match fieldsShown, since the tests compare the two lists position by position. An
// added box also changes the number 7 expected by the test of the empty list.
QStringList boxes(frmMainForm* f) {
    return {f->txtCategory->text(),     f->txtName->text(),   f->txtAuthor->text(),
            f->txtEmail->text(),        f->txtRating->text(), f->txtDescription->toPlainText(),
            f->txtReview->toPlainText()};
}

// Package and InstallMethod are left out because boxes() has no counterpart for them.
QStringList fieldsShown(const CatalogRecord& r) {
    return {r.Category, r.Name, r.Author, r.Email, r.Rating, r.Description, r.Review};
}

// The test data carries these values as int, the type of its column, and the test casts them back
// for its switch.
enum class Copy { AllToResult, AllToList, ResultToList };
} // namespace

// Most tests here go the same way: fill gAllRecords, copy it to the other arrays, then either
// compare the arrays or fill the window's list from gListRecords and read the lines and boxes
// back. The arrays, their counts and the window are shared by all tests, which is why init resets
// the program before each one.
class RecordViewsTest : public QObject {
    Q_OBJECT
    QTemporaryDir mInstall;

    // The main window on an installation with a cover and an empty catalog.
    frmMainForm* window() {
        // The path is set before the window is asked for, so what is read through gsAppPath at
        // that moment comes from mInstall.
        gsAppPath = mInstall.path();
        frmMainForm* f = frmMainForm::instance();
        return f;
    }

private slots:
    // Qt Test runs this once before the tests, and runs none of them if a check in it fails.
    void initTestCase() {
        QVERIFY(mInstall.isValid());
        QVERIFY(QFile::copy(dataPath(QStringLiteral("mainwin/cover.bmp")),
                            mInstall.filePath(QStringLiteral("cover.bmp"))));
        writeFile(mInstall.filePath(QStringLiteral("inputdat.txt")), {});
    }
    // Runs before each data row as well as before each plain test, so no row sees the arrays of
    // the one before it.
    void init() { resetProgram(); }

    void copiesRebuildTheTargetInFull_data() {
        QTest::addColumn<int>("copy");
        QTest::addColumn<int>("count");
        for (auto [copy, label] : {std::pair{Copy::AllToResult, "all to result"},
                                   std::pair{Copy::AllToList, "all to list"},
                                   std::pair{Copy::ResultToList, "result to list"}}) {
            // Zero checks that an empty source still empties the target. All three counts stay
            // below the 8 stale entries, so leftovers would show in the size.
            for (int count : {0, 1, 5})
                QTest::addRow("%s, %d", label, count) << int(copy) << count;
        }
    }
    void copiesRebuildTheTargetInFull() {
        QFETCH(int, copy);
        QFETCH(int, count);
        RecordArray* target = nullptr;
        int16_t* targetCount = nullptr;
        // The target held a longer, different content before: none of it may stay.
        const std::vector<CatalogRecord> stale = named(8);
        const std::vector<CatalogRecord> source = named(count);
        // Does for any array and its count what setAll does for gAllRecords, so that source and
        // target can both be prepared, whichever copy is tested.
        auto fill = [](RecordArray& a, int16_t& n, const auto& entries) {
            GLBL_ResetArray(a);
            for (const CatalogRecord& r : entries)
                a.push_back(r);
            n = static_cast<int16_t>(entries.size());
        };
        switch (Copy(copy)) {
        case Copy::AllToResult:
            fill(gAllRecords, giAllCount, source);
            fill(gResultRecords, giResultCount, stale);
            target = &gResultRecords;
            targetCount = &giResultCount;
            GEN_CopyAllToResultRecords();
            break;
        case Copy::AllToList:
            fill(gAllRecords, giAllCount, source);
            fill(gListRecords, giListCount, stale);
            target = &gListRecords;
            targetCount = &giListCount;
            GEN_CopyAllToListRecords();
            break;
        case Copy::ResultToList:
            fill(gResultRecords, giResultCount, source);
            fill(gListRecords, giListCount, stale);
            target = &gListRecords;
            targetCount = &giListCount;
            GEN_CopyResultToListRecords();
            break;
        }
        QCOMPARE(*targetCount, count);
        // One more than the count, for element 0: with 5 entries the size is 6, where a copy that
        // appended to the 8 stale ones would give 14.
        QCOMPARE(target->size(), std::size_t(count + 1));
        QCOMPARE(target->front(), CatalogRecord{});
        for (int k = 1; k <= count; ++k) {
            // The target counts from 1 and the source vector from 0, hence k - 1.
            QCOMPARE(target->at(std::size_t(k)), source.at(std::size_t(k - 1)));
            QVERIFY(target->at(std::size_t(k)).Spare.isEmpty());
        }
    }

    // Three ways of changing a text are tried: a character written in place, an append and an
    // assignment. Each is made in one array and looked for in another that was copied from the
    // same records.
    void copiedEntriesAreValues() {
        setAll(named(2));
        GEN_CopyAllToResultRecords();
        GEN_CopyAllToListRecords();
        gAllRecords[1].Name[0] = QLatin1Char('X');
        gAllRecords[2].Review.append(QStringLiteral(" changed"));
        gListRecords[1].Author = QStringLiteral("Someone else");
        QCOMPARE(gResultRecords[1].Name, QStringLiteral("Level 1"));
        QCOMPARE(gListRecords[1].Name, QStringLiteral("Level 1"));
        QCOMPARE(gResultRecords[2].Review, QStringLiteral("Review of Level 2"));
        QCOMPARE(gResultRecords[1].Author, QStringLiteral("Author"));
    }

    // The three arrays after the load's copies, and each kind of change made to one of them: the
    // other two keep what they held, and every array keeps its element 0.
    void aChangeToOneArrayNeverShowsInAnother_data() {
        QTest::addColumn<int>("changed");
        QTest::addColumn<QString>("change");
        // The numbers are indexes into the arrays list of the test below, so the order here and
        // there must agree. Three arrays with six changes each make 18 rows.
        for (auto [array, label] :
             {std::pair{0, "all"}, std::pair{1, "result"}, std::pair{2, "list"}}) {
            for (const char* change : {"field", "element 0", "grown", "shrunk", "reset", "cleared"})
                QTest::addRow("%s, %s", label, change) << array << QString::fromLatin1(change);
        }
    }
    void aChangeToOneArrayNeverShowsInAnother() {
        QFETCH(int, changed);
        QFETCH(QString, change);
        setAll(named(3));
        GEN_CopyAllToResultRecords();
        GEN_CopyAllToListRecords();
        // One snapshot serves all three arrays, as they hold equal records after the two copies.
        const std::vector<CatalogRecord> before = gAllRecords;
        RecordArray* arrays[] = {&gAllRecords, &gResultRecords, &gListRecords};
        RecordArray& target = *arrays[changed];
        // The array's number also picks the entry of kCatalogFields, so the field changed differs
        // from array to array; the record is element 2 each time.
        if (change == QLatin1String("field"))
            kCatalogFields[changed].field.set(platform::elementToChange(target, 2),
                                              QStringLiteral("changed"));
        else if (change == QLatin1String("element 0"))
            target[0].Name = QStringLiteral("not empty");
        else if (change == QLatin1String("grown"))
            target.push_back(entry(QStringLiteral("Level 4")));
        else if (change == QLatin1String("shrunk"))
            target.resize(2);
        else if (change == QLatin1String("reset"))
            GLBL_ResetArray(target);
        else
            target.clear();
        // Makes sure the change took effect; without it, a change that did nothing would let the
        // checks below pass.
        QVERIFY(target != before);
        for (int other = 0; other < 3; ++other) {
            if (other == changed)
                continue;
            QCOMPARE(*arrays[other], before);
            QCOMPARE(platform::element(*arrays[other], 0), CatalogRecord{});
        }
    }

    void aCatalogAtTheCountLimitCopies() {
        // 32,767 entries: the loop must stop at the last one without its variable overflowing.
        GLBL_ResetArray(gAllRecords);
        // Element 0 exists already, so the resize adds elements 1 to 32,767, and 32,767 is the
        // largest value an int16_t count can hold.
        gAllRecords.resize(32768, entry(QStringLiteral("Same")));
        gAllRecords.back().Name = QStringLiteral("Last");
        giAllCount = 32767;
        GEN_CopyAllToListRecords();
        QCOMPARE(giListCount, int16_t(32767));
        QCOMPARE(gListRecords.size(), std::size_t(32768));
        // The differently named last entry shows that the copy reached element 32,767 and did not
        // stop one short.
        QCOMPARE(gListRecords.back().Name, QStringLiteral("Last"));
    }

    // Row i of the list stands for gListRecords[i + 1]: row 2 must show the second twin, element
    // 3, although its name equals that of row 0. Only the author tells the two apart.
    void fillingShowsLinesByPositionAndSelectsTheFirst() {
        frmMainForm* f = window();
        // Duplicate names and an empty name: every entry keeps its own line.
        setAll({entry(QStringLiteral("Twin"), QStringLiteral("First twin")), entry(QString()),
                entry(QStringLiteral("Twin"), QStringLiteral("Second twin")),
                entry(QStringLiteral("Other"))});
        GEN_CopyAllToListRecords();
        // Text left in a box before the fill must be replaced by the first entry's; the comparison
        // of all boxes below includes this one.
        f->txtReview->setPlainText(QStringLiteral("left over"));
        GEN_FillNameList();
        QCOMPARE(listLines(f->lstName), (QStringList{"Twin", "", "Twin", "Other"}));
        QCOMPARE(f->lstName->currentRow(), 0);
        QCOMPARE(boxes(f), fieldsShown(gListRecords[1]));
        f->lstName->setCurrentRow(2);
        QCOMPARE(f->txtAuthor->text(), QStringLiteral("Second twin"));
        f->lstName->setCurrentRow(1);
        QCOMPARE(boxes(f), fieldsShown(gListRecords[2]));
        QVERIFY(f->txtName->text().isEmpty());
    }

    // The list is filled with three names first, so the second fill has lines, a selection and box
    // texts to remove.
    void fillingAnEmptyListLeavesEverythingEmpty() {
        frmMainForm* f = window();
        setAll(named(3));
        GEN_CopyAllToListRecords();
        GEN_FillNameList();
        QCOMPARE(f->lstName->count(), 3);
        setAll({});
        GEN_CopyAllToListRecords();
        GEN_FillNameList();
        QCOMPARE(f->lstName->count(), 0);
        // The current row and the selection are separate states in Qt, so both are checked.
        QCOMPARE(f->lstName->currentRow(), -1);
        QVERIFY(f->lstName->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(boxes(f), QStringList(7, QString()));
    }

    void allIntoTheListAfterASearchKeepsTheResult() {
        frmMainForm* f = window();
        setAll(named(4));
        // A search-like result: entry 3 only, shown in the list.
        GLBL_ResetArray(gResultRecords);
        // Entry 3 of the catalog becomes element 1 of the result. The count is set by hand, since
        // push_back does not touch it.
        gResultRecords.push_back(gAllRecords[3]);
        giResultCount = 1;
        GEN_CopyResultToListRecords();
        GEN_FillNameList();
        QCOMPARE(listLines(f->lstName), QStringList{"Level 3"});
        GEN_CopyAllToListRecords();
        GEN_FillNameList();
        QCOMPARE(listLines(f->lstName), (QStringList{"Level 1", "Level 2", "Level 3", "Level 4"}));
        QCOMPARE(f->txtName->text(), QStringLiteral("Level 1"));
        // Showing the whole catalog again rewrites gListRecords only; the result must still hold
        // its single entry.
        QCOMPARE(giResultCount, int16_t(1));
        QCOMPARE(gResultRecords[1].Name, QStringLiteral("Level 3"));
    }

    // The list shares gListRecords' records; what happens to the array afterwards (a field
    // written, the array emptied or refilled) never shows in the lines until the next fill.
    void theLinesStayAsFilled_data() {
        QTest::addColumn<int>("change");
        QTest::newRow("a name written") << 0;
        QTest::newRow("the array reset") << 1;
        QTest::newRow("the array refilled") << 2;
    }
    void theLinesStayAsFilled() {
        QFETCH(int, change);
        frmMainForm* f = window();
        setAll(named(3));
        GEN_CopyAllToListRecords();
        GEN_FillNameList();
        // giListCount stays 3 in all three cases, while the array shrinks to one element after the
        // reset and to two after the refill. Lines that read the array late would show other names
        // or miss their element.
        if (change == 0)
            platform::elementToChange(gListRecords, 2).Name = QStringLiteral("Renamed");
        else if (change == 1)
            GLBL_ResetArray(gListRecords);
        else
            gListRecords = RecordArray{CatalogRecord{}, entry(QStringLiteral("Other"))};
        const QStringList shown = {"Level 1", "Level 2", "Level 3"};
        QCOMPARE(listLines(f->lstName), shown);
        QCOMPARE(gAllRecords[2].Name, QStringLiteral("Level 2"));
    }

    // A count beyond the array is the subscript error of its last entry; the lines it would
    // have replaced are already gone, as each line is dropped before the names are read.
    void aCountBeyondTheArrayIsASubscriptError() {
        frmMainForm* f = window();
        setAll(named(2));
        GEN_CopyAllToListRecords();
        // The array holds elements 0 to 2, so a count of 3 makes the fill ask for element 3, which
        // does not exist.
        giListCount = 3;
        // The error is caught here and handed back as its number, so the test can go on to look at
        // the list the failed fill left behind.
        const std::optional<int32_t> number =
            platform::trapRuntimeError([] { GEN_FillNameList(); });
        QCOMPARE(number, std::optional<int32_t>(platform::ERR_SUBSCRIPT));
        QCOMPARE(f->lstName->count(), 0);
    }
};
QUILL_TEST(RecordViewsTest)

#include "RecordViewsTest.moc"
