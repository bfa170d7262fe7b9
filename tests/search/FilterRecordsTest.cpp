// The filter's selection on its own, without any window: which entries of a record array hold
// all terms, and that the results are rebuilt from nothing in the source's order.
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "errors/Protocol.h"
#include "search/GEN_FilterRecords.h"

#include <QTest>

using namespace testsupport;

namespace {
// Package is derived from Name so that each result can be checked against itself: a filter that
// copied only the searched fields would leave a Package that no longer equals Name plus "_pkg".
CatalogRecord record(const QString& category, const QString& name, const QString& rating) {
    CatalogRecord r;
    r.Category = category;
    r.Name = name;
    r.Rating = rating;
    r.Package = name + QStringLiteral("_pkg");
    return r;
}

// Entries 1..n after the empty element 0.
RecordArray catalog() {
    // Mixed case and overlapping words make the rows below tell entries apart: "dragon" is in
    // entries 1, 2 and 4, "lair" only in 1 and 4.
    return {CatalogRecord{}, record("Action", "Dragon Lair", "10"),
            record("Non-Action", "THE DRAGON", "21"), record("Puzzle", "Drake", "1"),
            record("action", "Lair of the Dragon", "2")};
}

// Terms as "Criterion=Term" texts.
std::vector<SearchTerm> termsOf(const QStringList& texts) {
    // The vector starts with one empty element, so the first real term stands at index 1, as the
    // entries do in a RecordArray.
    std::vector<SearchTerm> terms(1);
    // Only the first "=" separates; the second section runs to the end of the text, so a term may
    // itself contain "=".
    for (const QString& t : texts)
        terms.push_back({t.section(QLatin1Char('='), 0, 0), t.section(QLatin1Char('='), 1)});
    return terms;
}
} // namespace

Q_DECLARE_METATYPE(std::vector<SearchTerm>)

class FilterRecordsTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init and cleanup around each data row, so no row starts from program state that
    // another row left.
    void init() { resetProgram(); }
    void cleanup() { resetProgram(); }

    void selectsTheEntriesHoldingAllTerms_data() {
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<int>("sourceCount");
        QTest::addColumn<QStringList>("names");
        const QStringList all = {"Dragon Lair", "THE DRAGON", "Drake", "Lair of the Dragon"};
        QTest::newRow("no terms: every entry") << QStringList{} << 4 << all;
        QTest::newRow("any letter case")
            << QStringList{"Name=dragon"} << 4
            << QStringList{"Dragon Lair", "THE DRAGON", "Lair of the Dragon"};
        QTest::newRow("every term must hold") << QStringList{"Name=dragon", "Name=lair"} << 4
                                              << QStringList{"Dragon Lair", "Lair of the Dragon"};
        // "action" is contained in the categories of entries 1, 2 and 4; of their ratings "10",
        // "21" and "2" only the first two contain "1", so entry 4 drops out.
        QTest::newRow("terms of two criteria") << QStringList{"Category=action", "Rating=1"} << 4
                                               << QStringList{"Dragon Lair", "THE DRAGON"};
        // Package is a field of the record but not a criterion. Drake's package "Drake_pkg"
        // contains the term, and still nothing may be selected.
        QTest::newRow("an unknown criterion never holds")
            << QStringList{"Package=Drake"} << 4 << QStringList{};
        // The array still holds four entries here; the count of 2 alone must end the loop.
        QTest::newRow("only the counted entries")
            << QStringList{} << 2 << QStringList{"Dragon Lair", "THE DRAGON"};
        QTest::newRow("an empty source") << QStringList{"Name=a"} << 0 << QStringList{};
    }
    void selectsTheEntriesHoldingAllTerms() {
        QFETCH(QStringList, terms);
        QFETCH(int, sourceCount);
        QFETCH(QStringList, names);
        const std::vector<SearchTerm> searchTerms = termsOf(terms);
        // The count leaves out the empty element 0, so it is one less than searchTerms.size().
        const int16_t termCount = static_cast<int16_t>(terms.size());
        const RecordArray source = catalog();
        const int16_t count = static_cast<int16_t>(sourceCount);
        // An earlier, longer result that must not show through.
        RecordArray results = catalog();
        // This makes five stale entries, one more than any row can select, so even the row that
        // keeps all four has to shrink the array.
        results.push_back(record("Old", "Old", "0"));
        int16_t resultCount = 5;

        errors::Protocol p(QStringLiteral("FilterRecordsTest"), QStringLiteral("filter"));
        QVERIFY(p.run([&] {
            GEN_FilterRecords(p, searchTerms, termCount, source, count, results, resultCount);
        }));

        QCOMPARE(resultCount, static_cast<int16_t>(names.size()));
        // One more than the names, because element 0 stays as an empty record ahead of the
        // results.
        QCOMPARE(results.size(), static_cast<std::size_t>(names.size() + 1));
        QCOMPARE(results.front(), CatalogRecord{});
        QStringList found;
        for (std::size_t k = 1; k < results.size(); ++k)
            found << results[k].Name;
        QCOMPARE(found, names);
        // A result is a whole copy of its entry.
        for (std::size_t k = 1; k < results.size(); ++k)
            QCOMPARE(results[k].Package, QString(results[k].Name + QStringLiteral("_pkg")));
    }
};
QUILL_TEST(FilterRecordsTest)

#include "FilterRecordsTest.moc"
