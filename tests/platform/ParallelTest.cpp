// Work shared out over threads: every part runs once, and what a part throws on another thread
// reaches the caller (the store's index pass runs out of memory on any of its threads) instead of
// ending the program.
#include "support/TestRegistry.h"

#include "platform/Parallel.h"

#include <QTest>
#include <atomic>
#include <new>
#include <stdexcept>

class ParallelTest : public QObject {
    Q_OBJECT
private slots:
    void everyPartRunsOnce() {
        std::atomic<int> runs[8] = {};
        platform::inParallel(8, [&](std::size_t k) { ++runs[k]; });
        for (const auto& r : runs)
            QCOMPARE(r.load(), 1);
    }

    // Each row: the part that throws (0 is the caller's own).
    void aThrowReachesTheCaller_data() {
        QTest::addColumn<int>("failing");
        QTest::newRow("the caller's part") << 0;
        QTest::newRow("another thread's part") << 3;
    }
    void aThrowReachesTheCaller() {
        QFETCH(int, failing);
        std::atomic<int> done{0};
        bool caught = false;
        try {
            platform::inParallel(4, [&](std::size_t k) {
                if (static_cast<int>(k) == failing)
                    throw std::bad_alloc();
                ++done;
            });
        } catch (const std::bad_alloc&) {
            caught = true;
        }
        QVERIFY(caught);
        QCOMPARE(done.load(), 3); // the other parts ran to their end first
    }
};

QUILL_TEST(ParallelTest)

#include "ParallelTest.moc"
