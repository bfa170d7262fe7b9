// Reading the catalog with GEN_FillAllRecordsArray, against the floor of reading the same file into
// memory and decoding it to text, at 1,000, 10,000 and 32,767 entries.
#include "BenchInputs.h"

#include "core/GEN_CatalogReader.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/TextDecoding.h"

#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

namespace {

// Minor page faults of this process so far: fresh memory touched for the first time (or given
// back to the system and taken again) costs one each.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The read benchmarks run on warm memory: every block, however large, comes from the heap and
// stays there when freed, so an iteration reuses what the one before it had touched. Left to its
// defaults, glibc maps a block above its largest mmap threshold (32 MiB: the decoded text of the
// largest catalog) afresh every time and gives it back when freed, while smaller ones are reused
// warm; the baseline then paid 14,000 page faults per iteration at 32,767 entries and none at
// 10,000, and grew twelvefold for 3.3 times the data. Page faults of first-touch memory are the
// system's cost of any program reading this much; the start-up benchmark (a whole process) pays
// them for real.
struct WarmHeap {
    WarmHeap() {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    ~WarmHeap() {
        mallopt(M_MMAP_MAX, 65536);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    }
};

// The baseline's work: the file read into memory and decoded to text, nothing else.
QString readAndDecode(const QString& path, benchmark::State& state) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot open the catalog");
        return {};
    }
    return platform::decodeText(f.readAll());
}

void BM_ReadAndDecode(benchmark::State& state) {
    const QString path = bench::catalogFile(static_cast<int>(state.range(0)));
    const WarmHeap warm;
    const long faultsBefore = minorFaults();
    for (auto _ : state) {
        QString text = readAndDecode(path, state);
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["page_faults"] =
        benchmark::Counter(static_cast<double>(minorFaults() - faultsBefore) /
                           static_cast<double>(state.iterations()));
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void BM_FillAllRecordsArray(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    gsAppPath = bench::installationDir(entries);
    const WarmHeap warm;
    const long faultsBefore = minorFaults();
    for (auto _ : state) {
        GEN_FillAllRecordsArray();
        if (giAllCount != entries) {
            state.SkipWithError("wrong entry count");
            return;
        }
        benchmark::DoNotOptimize(gAllRecords.data());
        // The program reads into an empty array: the previous iteration's records are dropped
        // outside the timing, as the freeing of a full array is no part of its start-up.
        state.PauseTiming();
        gAllRecords = RecordArray();
        // Freeing them left the allocator's small-block bins full; a fresh process has none. A
        // large block merges them here, not in the next iteration's first large allocation.
        void* merge = std::malloc(std::size_t(1) << 20);
        benchmark::DoNotOptimize(merge);
        std::free(merge);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() *
                            QFileInfo(gsAppPath + QStringLiteral("/inputdat.txt")).size());
    state.counters["page_faults"] =
        benchmark::Counter(static_cast<double>(minorFaults() - faultsBefore) /
                           static_cast<double>(state.iterations()));
    state.counters["entries"] = giAllCount;
    GLBL_ClearGlobals();
}

// The same two on first-touch memory, as a fresh process meets it: between iterations (outside the
// timing) the freed memory goes back to the system, so every page is faulted in again. Shown
// beside the start-up figure, whose floor this is.
void BM_ReadAndDecode_FirstTouch(benchmark::State& state) {
    const QString path = bench::catalogFile(static_cast<int>(state.range(0)));
    const long faultsBefore = minorFaults();
    for (auto _ : state) {
        QString text = readAndDecode(path, state);
        benchmark::DoNotOptimize(text.constData());
        state.PauseTiming();
        text = QString();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.counters["page_faults"] =
        benchmark::Counter(static_cast<double>(minorFaults() - faultsBefore) /
                           static_cast<double>(state.iterations()));
}

void BM_FillAllRecordsArray_FirstTouch(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    gsAppPath = bench::installationDir(entries);
    const long faultsBefore = minorFaults();
    for (auto _ : state) {
        GEN_FillAllRecordsArray();
        benchmark::DoNotOptimize(gAllRecords.data());
        state.PauseTiming();
        gAllRecords = RecordArray();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.counters["page_faults"] =
        benchmark::Counter(static_cast<double>(minorFaults() - faultsBefore) /
                           static_cast<double>(state.iterations()));
    GLBL_ClearGlobals();
}

BENCHMARK(BM_ReadAndDecode_FirstTouch)->Arg(32767)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FillAllRecordsArray_FirstTouch)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_ReadAndDecode)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_FillAllRecordsArray)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace
