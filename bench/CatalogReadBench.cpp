// Reading the catalog with GEN_FillAllRecordsArray, against the floor of reading the same file into
// memory and decoding it to text, at 1,000, 10,000 and 32,767 entries.
#include "BenchInputs.h"

#include "core/GEN_CatalogReader.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/TextDecoding.h"

#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace {

void BM_ReadAndDecode(benchmark::State& state) {
    const QString path = bench::catalogFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open the catalog");
            return;
        }
        QString text = platform::decodeText(f.readAll());
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void BM_FillAllRecordsArray(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    gsAppPath = bench::installationDir(entries);
    for (auto _ : state) {
        GEN_FillAllRecordsArray();
        if (giAllCount != entries) {
            state.SkipWithError("wrong entry count");
            return;
        }
        benchmark::DoNotOptimize(gAllRecords.data());
    }
    state.SetBytesProcessed(state.iterations() *
                            QFileInfo(gsAppPath + QStringLiteral("/inputdat.txt")).size());
    state.counters["entries"] = giAllCount;
    GLBL_ClearGlobals();
}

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
