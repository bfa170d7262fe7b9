// The filter, driven through the search window as a user drives it.
#include "search/SearchFixture.h"
#include "support/TestRegistry.h"

#include "core/GEN_CatalogReader.h"
#include "errors/LibErr_ErrorLibrary.h"
#include "platform/TextDecoding.h"
#include "search/GEN_Filter.h"

#include <QRandomGenerator>
#include <QTimer>

// QtTest keeps column values in QVariants, so the Criteria column of the data table below needs
// this declaration.
Q_DECLARE_METATYPE(searchfixture::Criteria)

using namespace testsupport;
using namespace searchfixture;

namespace {
// Returns a reference to one static vector, so that begin() and end() taken from two separate
// calls belong to the same container. Names must stay unique, since the tests look entries up by
// name. Adding an entry changes the expected lists below and the count used for the unreadable
// entry.
const std::vector<CatalogRecord>& sampleCatalog() {
    static const std::vector<CatalogRecord> entries = {
        entry("Action", "Dragon Lair", "John Smith", "john@levels.org", "10", "Caves and a dragon",
              "Hard but fair"),
        entry("Non-Action", "THE DRAGON", "Mary Jones", "mary@quill.net", "21", "A calm walk",
              "Relaxing"),
        entry("Action/Adventure", "Drake", "Pete Stone", "pete@levels.org", "1", "Ducks, lairs",
              "Short"),
        entry("Puzzle", "Big Bang", "Ann Lee", "", "2", "Boxes", ""),
        entry("Puzzle", "Bigbang", "Ann Lee", "ann@lee.org", "3", "Boxes again", "Fine"),
        entry("a,b", "Comma Cat", "Cat", "cat@x.org", "5", "Commas", "Odd"),
        entry("Pastry", QStringLiteral("ÉCLAIR"), "Chef", "", "4", "Sweet", ""),
        entry("action", "Lair of the Dragon", "Sam Smith", "sam@x.org", "12", "Deep", "Dark"),
    };
    return entries;
}

// The names in catalog order, which is also the order a search without terms must list them in.
QStringList allNames() {
    QStringList names;
    for (const CatalogRecord& r : sampleCatalog())
        names << r.Name;
    return names;
}

// Types the criteria and confirms with Enter (in the review box) or a click on OK.
void searchFor(const Criteria& c, bool pressEnter = false) {
    // The callback takes its own copies of the criteria and the flag. The data rows vary
    // pressEnter, so both ways of confirming are held to the same expectations.
    search([c, pressEnter](frmSearchCriteria* f) {
        typeCriteria(f, c);
        if (pressEnter)
            QTest::keyClick(f->txtReview, Qt::Key_Return);
        else
            QTest::mouseClick(f->cmdApplyFilter, Qt::LeftButton);
    });
}

// The rule as a plain loop over the catalog: every term against the field it names.
bool matchesByRule(const CatalogRecord& r, const std::vector<SearchTerm>& terms) {
    // This is the yardstick for the fast matcher, so it keeps no state between entries and
    // prepares nothing in advance. Without terms the loop never runs and the entry matches.
    for (const SearchTerm& t : terms) {
        // A criterion that names no field gives a null member, and the entry then fails as a
        // whole; the term is not skipped.
        const CatalogField field = GEN_FieldOfCriterion(t.Criterion);
        if (!field || !GEN_TermHolds(field.of(r), t.Term))
            return false;
    }
    return true;
}

// Where the entries' fields come from: strings of their own, or a catalog file read by the
// program in either of its encodings (those fields are matched on the file's bytes).
enum class FieldSource { OwnStrings, Utf8File, Windows1252File };

// The Windows-1252 bytes of a text that the code page can hold.
QByteArray toWindows1252(const QString& text) {
    // Builds the encoder from the program's own decoder: all 256 byte values are decoded once, so
    // a character's position in the result is its byte. "É", for example, is found at 201 and
    // written as 0xC9.
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString characters = platform::decodeWindows1252(all);
    QByteArray bytes;
    // A character the code page lacks would give index -1 and be written as 0xFF, the byte of "ÿ".
    // Callers must therefore pass only characters that Windows-1252 holds.
    for (QChar c : text)
        bytes.append(char(characters.indexOf(c)));
    return bytes;
}

// Entries of the given category and name texts, from the given source.
std::vector<CatalogRecord> entriesFrom(FieldSource source, const QList<QStringList>& values) {
    // Both paths return the entries in the order of values and without an empty element 0, so
    // callers can treat all three sources alike. Each inner list must hold at least two texts,
    // category first.
    std::vector<CatalogRecord> entries;
    if (source == FieldSource::OwnStrings) {
        for (const QStringList& v : values)
            entries.push_back(entry(v[0], v[1]));
        return entries;
    }
    // One line per entry: category and name in quotes, then seven empty fields, nine in all. The
    // texts are written without escaping, so they must not contain quotes.
    QString text;
    for (const QStringList& v : values)
        text += "\"" + v[0] + "\",\"" + v[1] + "\",,,,,,,\r\n";
    QTemporaryDir dir;
    writeFile(dir.filePath("inputdat.txt"),
              source == FieldSource::Utf8File ? text.toUtf8() : toWindows1252(text));
    // The reader finds its file through the global gsAppPath, which points at the temporary
    // directory only for the read and is then put back, so that later steps of a test see the old
    // path.
    const QString appPath = gsAppPath;
    gsAppPath = dir.path();
    GEN_FillAllRecordsArray();
    gsAppPath = appPath;
    // Skips the empty element 0 and copies the rest, because the next call refills gAllRecords. A
    // test that calls this loses whatever catalog it had loaded before.
    entries.assign(gAllRecords.begin() + 1, gAllRecords.end());
    return entries;
}

// Texts made of letters whose lower case depends on the locale or grows in length, capitals,
// spaces and plain ASCII, compared by the fast matcher and by the rule.
int compareMatcherWithRule(FieldSource source = FieldSource::OwnStrings) {
    QStringList pieces = {"a", "A", "I", "i", "ı", "İ",     "É",     "é", " ", "ß",
                          "Σ", "σ", "ς", "b", "B", "TITLE", "title", "x", "ǅ", "Ω"};
    // The list is replaced, not extended: letters such as "Σ" or "ı" have no Windows-1252 byte and
    // would reach the file as another character.
    if (source == FieldSource::Windows1252File) // what the code page holds, its 0x80 range too
        pieces = {"a", "A", "I", "i", "É",     "é",     " ", "ß", "Š", "š", "Ÿ",
                  "ÿ", "Œ", "b", "B", "TITLE", "title", "x", "€", "µ", "Ì", "ì"};
    // The fixed seed makes each run draw the same texts, so a mismatch can be reproduced.
    QRandomGenerator random(20240611);
    auto text = [&](int maxPieces) {
        QString s;
        // The upper bound is exclusive, hence the + 1: text(2) joins 0, 1 or 2 pieces. Drawing 0
        // is wanted, as it yields empty terms and empty fields.
        const int n = random.bounded(maxPieces + 1);
        for (int i = 0; i < n; ++i)
            s += pieces.at(random.bounded(static_cast<int>(pieces.size())));
        return s;
    };
    const GEN_Lowerer lowerer;
    int mismatches = 0;
    for (int round = 0; round < 300; ++round) {
        // The same terms are kept twice at matching indexes: as typed for the rule, and lowered
        // once with their field for the matcher.
        std::vector<SearchTerm> terms;
        std::vector<GEN_PreparedTerm> prepared;
        const int termCount = 1 + random.bounded(3);
        for (int t = 0; t < termCount; ++t) {
            // Only the first two criteria are drawn, because entriesFrom fills no field but
            // category and name.
            const GEN_Criterion& c = GEN_CRITERIA.at(random.bounded(2)); // Category or Name
            SearchTerm term{QLatin1String(c.name), text(2)};
            terms.push_back(term);
            prepared.push_back({c.field, lowerer.lower(term.Term)});
        }
        // One matcher serves all 40 entries of the round, so anything it carried over from one
        // entry to the next would show up as a mismatch.
        GEN_EntryMatcher matcher(lowerer);
        matcher.setTerms(prepared);
        QList<QStringList> values;
        for (int e = 0; e < 40; ++e)
            values.push_back({text(4), text(5)});
        for (const CatalogRecord& r : entriesFrom(source, values)) {
            // Must come before holds for each entry, since holds takes only the term's index and
            // answers for the entry started last.
            matcher.startEntry(&r);
            bool fast = true;
            // holds stands left of && so that it is called for every term, even after one has
            // failed. With the operands swapped, the terms after a failure would go untested.
            for (std::size_t i = 0; i < prepared.size(); ++i)
                fast = matcher.holds(i) && fast;
            if (fast != matchesByRule(r, terms))
                ++mismatches;
        }
    }
    return mismatches;
}
} // namespace

// Turkish lowers I to dotless ı, so its ASCII texts must not be lowered letter by letter.
QUILL_CHILD(matcherEqualsRuleInTurkish, [] {
    // In Turkish "TITLE" becomes "tıtle", which does not contain "title". If the term holds
    // anyway, the locale has not taken effect, and exit code 2 tells that apart from a real
    // mismatch, which is 1.
    if (GEN_TermHolds(QStringLiteral("TITLE"), QStringLiteral("title")))
        return 2; // not lowered the Turkish way: the check below would prove nothing
    for (FieldSource source :
         {FieldSource::OwnStrings, FieldSource::Utf8File, FieldSource::Windows1252File})
        if (compareMatcherWithRule(source) != 0)
            return 1;
    return 0;
})

class FilterTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetProgram();
        // A failed check in init keeps QtTest from running the test function, so no test goes on
        // without a directory for its catalog.
        QVERIFY(mDir.isValid());
    }
    void cleanup() { resetProgram(); }

    void selectsEntriesHoldingAllTerms_data() {
        QTest::addColumn<Criteria>("criteria");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("pressEnter");
        QTest::newRow("all empty") << Criteria{} << allNames() << false;
        // Fields holding nothing but spaces must yield no terms; a term of one space would drop
        // entries such as "Drake".
        QTest::newRow("only spaces")
            << Criteria{" ", "  ", " ", "   ", " ", " ", "  "} << allNames() << true;
        QTest::newRow("name 'dragon'")
            << Criteria{{}, "dragon"}
            << QStringList{"Dragon Lair", "THE DRAGON", "Lair of the Dragon"} << true;
        // A comma in the name field separates terms. "THE DRAGON" holds the first but not the
        // second, while "Lair of the Dragon" holds both in reverse order.
        QTest::newRow("name 'dragon, lair': both, any order")
            << Criteria{{}, "dragon, lair"} << QStringList{"Dragon Lair", "Lair of the Dragon"}
            << false;
        QTest::newRow("name and author")
            << Criteria{{}, "dragon", "smith"} << QStringList{"Dragon Lair", "Lair of the Dragon"}
            << false;
        QTest::newRow("category 'Action' is contained")
            << Criteria{"Action"}
            << QStringList{"Dragon Lair", "THE DRAGON", "Drake", "Lair of the Dragon"} << true;
        // Ratings are compared as text, not as numbers, so "1" is found in "21" as well.
        QTest::newRow("rating '1' in 10, 21, 1, 12")
            << Criteria{{}, {}, {}, {}, "1"}
            << QStringList{"Dragon Lair", "THE DRAGON", "Drake", "Lair of the Dragon"} << false;
        // The category is not split at commas. As two terms, "a" and "b", it would not describe
        // the one category "a,b" that is expected here.
        QTest::newRow("category 'a,b' is one term")
            << Criteria{"a,b"} << QStringList{"Comma Cat"} << true;
        // The same text in the name field is split: "Big Bang" and "Bigbang" each contain an "a"
        // and a "b", while "Comma Cat" has no "b".
        QTest::newRow("name 'a,b' is two terms")
            << Criteria{{}, "a,b"} << QStringList{"Big Bang", "Bigbang"} << false;
        // "Big Bang" and "ÉCLAIR" have no email address and are the two entries missing from the
        // result.
        QTest::newRow("empty fields never match")
            << Criteria{{}, {}, {}, "@"}
            << QStringList{"Dragon Lair", "THE DRAGON", "Drake",
                           "Bigbang",     "Comma Cat",  "Lair of the Dragon"}
            << false;
        // The term is " b" with its space, found in "Big Bang" but not in "Bigbang", and the empty
        // part before the comma excludes nothing. In "b, a" of termsAreCollectedInWindowOrder, by
        // contrast, the space after the comma is dropped.
        QTest::newRow("name ', b' keeps its space")
            << Criteria{{}, ", b"} << QStringList{"Big Bang"} << true;
        // The review is searched for the whole phrase; the words are not separate terms.
        QTest::newRow("spaces inside a term count")
            << Criteria{{}, {}, {}, {}, {}, {}, "but fair"} << QStringList{"Dragon Lair"} << false;
        QTest::newRow("upper-case term")
            << Criteria{{}, {}, {}, {}, {}, "LAIRS"} << QStringList{"Drake"} << true;
        QTest::newRow("letters beyond ASCII") << Criteria{{}, QStringLiteral("éclair")}
                                              << QStringList{QStringLiteral("ÉCLAIR")} << false;
        QTest::newRow("nothing matches") << Criteria{{}, "zebra"} << QStringList{} << true;
    }
    void selectsEntriesHoldingAllTerms() {
        QFETCH(Criteria, criteria);
        QFETCH(QStringList, names);
        QFETCH(bool, pressEnter);
        frmMainForm* main = startWithCatalog(mDir, sampleCatalog());
        searchFor(criteria, pressEnter);

        QCOMPARE(mainListNames(), names);
        QCOMPARE(main->lblSearchResults->text(), QStringLiteral("Search Results"));
        QCOMPARE(giResultCount, static_cast<int16_t>(names.size()));
        // One more than the count, for the empty element 0; the loop below therefore compares name
        // i with element i + 1.
        QCOMPARE(gResultRecords.size(), static_cast<std::size_t>(names.size()) + 1);
        for (int i = 0; i < names.size(); ++i) {
            const auto k = static_cast<std::size_t>(i + 1);
            // Finds the expected entry by name, which is unambiguous only while no two sample
            // entries share one.
            const auto it =
                std::find_if(sampleCatalog().begin(), sampleCatalog().end(),
                             [&](const CatalogRecord& r) { return r.Name == names[i]; });
            QCOMPARE(gResultRecords.at(k), *it); // a whole copy, every field
            QCOMPARE(gListRecords.at(k), *it);
        }
        QCOMPARE(giListCount, giResultCount);
        // The first result is selected and its details shown. With no results the list has no
        // current row, -1 in Qt, and the name box must be empty instead of showing the previous
        // entry.
        QCOMPARE(main->lstName->currentRow(), names.isEmpty() ? -1 : 0);
        QCOMPARE(main->txtName->text(), names.isEmpty() ? QString() : names.first());
        QVERIFY(!frmSearchCriteria::instance()->isVisible());
        QCOMPARE(seenModals().size(), std::size_t{1}); // the search window, no message
        QCOMPARE(glProcStackCount, 0);
    }

    void termsAreCollectedInWindowOrder() {
        startWithCatalog(mDir, sampleCatalog());
        // The input mixes the cases that shape a term: outer spaces are trimmed, "b, a" gives two
        // terms in typed order, and the trailing comma of "z," adds no empty term. Seven fields
        // thus give eight terms.
        searchFor({" Puzzle ", "b, a", "x", "y", "2 ", "z,", " w "});
        const std::vector<SearchTerm> expected = {
            {},
            {"Category", "Puzzle"},
            {"Name", "b"},
            {"Name", "a"},
            {"Author", "x"},
            {"Email", "y"},
            {"Rating", "2"},
            {"Description", "z"},
            {"Review", "w"},
        };
        QCOMPARE(gSearchTerms, expected);
        // Counts the real terms only; the vector has nine elements with the empty one in front.
        QCOMPARE(giSearchTermCount, int16_t{8});
    }

    void secondSearchStartsFromTheWholeCatalog() {
        startWithCatalog(mDir, sampleCatalog());
        searchFor({{}, "dragon"});
        QCOMPARE(mainListNames().size(), 3);
        search([](frmSearchCriteria* f) {
            QCOMPARE(f->txtName->text(), QStringLiteral("dragon")); // kept from the first search
            typeInto(f->txtName, QStringLiteral("drake"));
            QTest::mouseClick(f->cmdApplyFilter, Qt::LeftButton);
        });
        // "Drake" does not contain "dragon", so a search within the first results would have found
        // nothing.
        QCOMPARE(mainListNames(), QStringList{"Drake"});
        QCOMPARE(gSearchTerms.size(), std::size_t{2}); // the first search's terms are gone
    }

    void emptyCatalogGivesAnEmptyList() {
        frmMainForm* main = startWithCatalog(mDir, {});
        searchFor({});
        QCOMPARE(mainListNames(), QStringList{});
        QCOMPARE(main->lblSearchResults->text(), QStringLiteral("Search Results"));
        // Searches again with terms, since the search above had none and so never had to compare
        // anything.
        searchFor({"Action", "dragon"});
        QCOMPARE(mainListNames(), QStringList{});
        QCOMPARE(giResultCount, int16_t{0});
        // Only the empty element 0 is left.
        QCOMPARE(gResultRecords.size(), std::size_t{1});
    }

    // An entry that cannot be read is reported under the filter's name while the search window
    // is already hidden; Ignore goes on, the entry counts as not matching, and the rest of the
    // catalog is still searched.
    void unreadableEntryIsReportedAndSkipped() {
        startWithCatalog(mDir, sampleCatalog());
        search([](frmSearchCriteria* f) { QTest::mouseClick(f->cmdCloseForm, Qt::LeftButton); });
        // The sample holds eight entries, so reading entry 9 goes past the end of the array and
        // raises the error that the message must show.
        giAllCount = 9; // one entry more than the catalog holds
        // Starts as false and is set only inside the message's answer, so the check below also
        // fails when no message appears.
        bool searchWindowHidden = false;
        search([&searchWindowHidden](frmSearchCriteria* f) {
            answerWith([&searchWindowHidden](QWidget* message) {
                searchWindowHidden = !frmSearchCriteria::instance()->isVisible();
                QTest::mouseClick(findButton(message, QStringLiteral("Ignore")), Qt::LeftButton);
            });
            typeInto(f->txtName, QStringLiteral("dragon"));
            // Clicked once this answer has returned, so that the message can be answered too.
            QTimer::singleShot(0, f, [f] { QTest::mouseClick(f->cmdApplyFilter, Qt::LeftButton); });
        });
        // The search window twice, once closed and once applied, and then the message, which must
        // be the last.
        QCOMPARE(seenModals().size(), std::size_t{3});
        QCOMPARE(seenModals().back().title, QStringLiteral("Program Runtime Error"));
        QVERIFY(seenModals().back().text.contains(QStringLiteral("cmdApplyFilter_Click")));
        QVERIFY(seenModals().back().text.contains(QStringLiteral("Subscript out of range")));
        QVERIFY(searchWindowHidden);
        QCOMPARE(mainListNames(), (QStringList{"Dragon Lair", "THE DRAGON", "Lair of the Dragon"}));
        QCOMPARE(glProcStackCount, 0);
    }

    void fastMatchingEqualsTheRule_data() {
        QTest::addColumn<int>("source");
        // The source travels as an int, which QtTest can store without a metatype declaration for
        // the enum.
        QTest::newRow("strings of their own") << int(FieldSource::OwnStrings);
        QTest::newRow("UTF-8 catalog") << int(FieldSource::Utf8File);
        QTest::newRow("Windows-1252 catalog") << int(FieldSource::Windows1252File);
    }
    void fastMatchingEqualsTheRule() {
        QFETCH(int, source);
        QCOMPARE(compareMatcherWithRule(FieldSource(source)), 0);
    }

    // Fields long enough to be searched sixteen bytes at a time: the term at every place around
    // the blocks' edges, and places where only its first byte, or its first two, stand.
    void longFieldsMatchAsTheRuleSays_data() { fastMatchingEqualsTheRule_data(); }
    void longFieldsMatchAsTheRuleSays() {
        QFETCH(int, source);
        const GEN_Lowerer lowerer;
        const GEN_Criterion& name = GEN_CRITERIA.at(1);
        // Each text is a run of "q", a piece, and a run of "t"; all of it is ASCII, so positions
        // are byte positions. At place 15, "TiTle" has its first letter in bytes 0 to 15 and the
        // rest beyond. The pieces "tX" and "TIx" are false starts for "title", and so is each "t"
        // of the tail. Place 40 leaves no tail, so the piece ends the field.
        QList<QStringList> values;
        for (const QString& piece : {QStringLiteral("TiTle"), QStringLiteral("tX"),
                                     QStringLiteral("TIx"), QStringLiteral("titlE")})
            for (int at : {0, 1, 14, 15, 16, 17, 30, 40})
                values.push_back({QStringLiteral("c"), QString(at, QLatin1Char('q')) + piece +
                                                           QString(40 - at, QLatin1Char('t'))});
        int matched = 0;
        // "title" needs the whole piece and "ti" is also met by "TIx". "tt" is found only in the
        // tail, so not at place 40, and "qt" only where the "q" run meets the piece, so not at
        // place 0.
        for (const QString& term : {QStringLiteral("title"), QStringLiteral("ti"),
                                    QStringLiteral("tt"), QStringLiteral("qt")}) {
            const std::vector<SearchTerm> terms = {{QLatin1String(name.name), term}};
            const std::vector<GEN_PreparedTerm> prepared = {{name.field, lowerer.lower(term)}};
            GEN_EntryMatcher matcher(lowerer);
            matcher.setTerms(prepared);
            for (const CatalogRecord& r : entriesFrom(FieldSource(source), values)) {
                matcher.startEntry(&r);
                const bool rule = matchesByRule(r, terms);
                QCOMPARE(matcher.holds(0), rule);
                matched += rule;
            }
        }
        // Guards against an empty proof: matcher and rule would also agree if neither ever found
        // anything.
        QVERIFY(matched > 0);
    }

    void anEmptyFieldNeverHoldsEvenTheEmptyTerm() {
        const GEN_Lowerer lowerer;
        // The term is empty, and an empty text is contained in any text. The second entry must
        // therefore match, and the first is refused only because its name is empty.
        const std::vector<GEN_PreparedTerm> terms = {{&CatalogRecord::Name, QString()}};
        GEN_EntryMatcher matcher(lowerer);
        matcher.setTerms(terms);
        for (FieldSource source : {FieldSource::OwnStrings, FieldSource::Windows1252File}) {
            // Kept in a named vector because startEntry receives the addresses of its elements,
            // which must stay valid until holds has answered.
            const std::vector<CatalogRecord> entries =
                entriesFrom(source, {{"Cat", ""}, {"Cat", "Named"}});
            matcher.startEntry(&entries[0]);
            QVERIFY(!matcher.holds(0));
            matcher.startEntry(&entries[1]);
            QVERIFY(matcher.holds(0));
        }
    }

    void fastMatchingEqualsTheRuleInTurkish() {
        // A process of its own is used because the locale comes from the environment it starts
        // with; the other tests keep theirs.
        const ChildResult child =
            runChild(QStringLiteral("matcherEqualsRuleInTurkish"), 60000,
                     {QStringLiteral("LC_ALL=tr_TR.UTF-8"), QStringLiteral("LANG=tr_TR.UTF-8")});
        // Checked before the exit code, which QProcess gives meaning only after a normal exit, so
        // a crash is reported as such.
        QCOMPARE(child.exitStatus, QProcess::NormalExit);
        QCOMPARE(child.exitCode, 0);
    }

private:
    // One directory serves all tests and rows of this object; QTemporaryDir removes it with its
    // contents when the object is destroyed.
    QTemporaryDir mDir;
};

QUILL_TEST(FilterTest)
#include "FilterTest.moc"
