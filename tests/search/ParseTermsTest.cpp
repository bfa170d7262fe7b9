// Splitting a free-text criterion into search terms.
#include "support/ModalAnswer.h"
#include "support/ProgramFixture.h"
#include "support/TestRegistry.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "errors/LibErr_ErrorLibrary.h"
#include "search/GEN_ParseStringIntoSearchArray.h"

#include <QTest>

using namespace testsupport;

namespace {
// Reads slots 1 to giSearchTermCount, because slot 0 of gSearchTerms is a blank entry that holds
// no term. at() throws when the count runs past the array, so the two cannot disagree unnoticed.
QStringList termTexts() {
    QStringList texts;
    for (int i = 1; i <= giSearchTermCount; ++i)
        texts << gSearchTerms.at(static_cast<std::size_t>(i)).Term;
    return texts;
}
} // namespace

class ParseTermsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        resetProgram();
        // The parser appends to whatever is in the array, so array and count go back to the start
        // together; resetting only one would shift every later expectation.
        GLBL_ResetArray(gSearchTerms);
        giSearchTermCount = 0;
    }
    // Runs after each data row as well, so an Ignore that was queued but met no window fails the
    // row that queued it.
    void cleanup() { failOnUnusedAnswers(); }

    void splitsAtCommas_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("terms");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("one word") << "abc" << QStringList{"abc"};
        // Without a comma the text is taken whole and untrimmed, unlike the pieces in the next
        // row.
        QTest::newRow("no comma: kept exactly") << "  abc " << QStringList{"  abc "};
        QTest::newRow("pieces trimmed") << "a, b ,c" << QStringList{"a", "b", "c"};
        QTest::newRow("empty piece") << "a,,b" << QStringList{"a", "b"};
        QTest::newRow("blank piece") << "a, ,b" << QStringList{"a", "b"};
        QTest::newRow("comma at the end") << "a," << QStringList{"a"};
        QTest::newRow("comma at the start") << ",a" << QStringList{"a"};
        QTest::newRow("only commas") << ",,," << QStringList{};
        // A space right behind a leading or doubled comma stays: ", b" gives " b" and "a,, b"
        // gives "a" and " b", while "a, b" gives a trimmed "b".
        QTest::newRow("leading comma keeps the space") << ", b" << QStringList{" b"};
        QTest::newRow("double comma keeps the space") << "a,, b" << QStringList{"a", " b"};
        QTest::newRow("last term trimmed") << "a ,  b  " << QStringList{"a", "b"};
        QTest::newRow("duplicates kept") << "a,a" << QStringList{"a", "a"};
        QTest::newRow("case kept") << "Red,RED" << QStringList{"Red", "RED"};
        QTest::newRow("only commas separate") << "x;y z" << QStringList{"x;y z"};
        // Trimming takes spaces only: both tabs around the a survive, and the space before the b
        // goes.
        QTest::newRow("tabs are not spaces") << "\ta\t, b" << QStringList{"\ta\t", "b"};
    }
    void splitsAtCommas() {
        QFETCH(QString, text);
        QFETCH(QStringList, terms);
        QVERIFY(GEN_ParseStringIntoSearchArray(QStringLiteral("Name"), text));
        QCOMPARE(termTexts(), terms);
        // The extra element is the blank slot 0, so "a, b ,c" leaves a size of 4 and empty text a
        // size of 1.
        QCOMPARE(gSearchTerms.size(), static_cast<std::size_t>(terms.size()) + 1);
        QCOMPARE(gSearchTerms.at(0), SearchTerm{});
        for (int i = 1; i <= giSearchTermCount; ++i)
            QCOMPARE(gSearchTerms.at(static_cast<std::size_t>(i)).Criterion,
                     QStringLiteral("Name"));
        QCOMPARE(glProcStackCount, 0);
        QVERIFY(seenModals().empty());
    }

    void secondCallAppendsBehindTheFirst() {
        QVERIFY(GEN_ParseStringIntoSearchArray(QStringLiteral("Name"), QStringLiteral("a, b")));
        QVERIFY(GEN_ParseStringIntoSearchArray(QStringLiteral("Author"), QStringLiteral("c")));
        QCOMPARE(giSearchTermCount, int16_t{3});
        const std::vector<SearchTerm> expected = {
            {},
            {QStringLiteral("Name"), QStringLiteral("a")},
            {QStringLiteral("Name"), QStringLiteral("b")},
            {QStringLiteral("Author"), QStringLiteral("c")},
        };
        QCOMPARE(gSearchTerms, expected);
    }

    // The term count is 16-bit: the term that would be number 32,768 overflows and is reported
    // under this procedure's name. Ignore goes on with the next statement, so the count never
    // wraps round and the scan still reaches the end of the text.
    void overflowOfTheTermCountIsReported() {
        // Slots 0 to 32766 exist and the count names the last, so array and count agree at the
        // start. Term "a" becomes number 32767, the largest a 16-bit count can hold; "b" and "c"
        // then overflow once each, which is why two Ignore answers are queued.
        gSearchTerms.resize(32767);
        giSearchTermCount = 32766;
        answerClicks({QStringLiteral("Ignore"), QStringLiteral("Ignore")});
        QVERIFY(GEN_ParseStringIntoSearchArray(QStringLiteral("Review"), QStringLiteral("a,b,c")));
        QCOMPARE(giSearchTermCount, int16_t{32767});
        // Only "a" added an element, 32767 + 1; the overflowing terms must leave the array as it
        // was.
        QCOMPARE(gSearchTerms.size(), std::size_t{32768});
        QCOMPARE(seenModals().size(), std::size_t{2});
        for (const SeenModal& seen : seenModals()) {
            QVERIFY(seen.text.contains(QStringLiteral("Overflow")));
            QVERIFY(seen.text.contains(QStringLiteral("GEN_ParseStringIntoSearchArray")));
        }
        QCOMPARE(glProcStackCount, 0);
    }
};

QUILL_TEST(ParseTermsTest)
#include "ParseTermsTest.moc"
