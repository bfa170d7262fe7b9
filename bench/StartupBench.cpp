// Start-up as a whole process, offscreen: the harness (the program's Main with a catalog of 32,767
// entries, until the main window is shown and idle) against a bare Qt Widgets program showing an
// empty window. Both report their peak resident memory (VmHWM) too.
#include "BenchInputs.h"
#include "ProcessRunner.h"

#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace {

const QStringList kOffscreen = {QStringLiteral("QT_QPA_PLATFORM=offscreen")};

void runWhole(benchmark::State& state, const QString& program) {
    int64_t peak = 0;
    for (auto _ : state) {
        const bench::ProcessResult r = bench::runProcess({program}, kOffscreen);
        if (r.exitCode != 0) {
            state.SkipWithError("the process failed");
            return;
        }
        peak = std::max(peak, r.peakRssKiB);
    }
    state.counters["peak_rss_bytes"] = static_cast<double>(peak) * 1024.0;
}

void BM_Startup_BareQtWindow(benchmark::State& state) {
    runWhole(state, bench::binDir() + QStringLiteral("/bench_bare_qt_window"));
}

void BM_Startup_Program(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const QString dir = bench::installationDir(entries);
    const QString harness = dir + QStringLiteral("/Quillmere");
    QFile::remove(harness);
    // A copy, not a link: the program's folder is the one its executable really lives in.
    if (!QFile::copy(bench::binDir() + QStringLiteral("/bench_startup_harness"), harness)) {
        state.SkipWithError("cannot place the harness in the installation");
        return;
    }
    runWhole(state, harness);
    state.counters["catalog_bytes"] =
        static_cast<double>(QFileInfo(dir + QStringLiteral("/inputdat.txt")).size());
}

BENCHMARK(BM_Startup_BareQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Startup_Program)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

} // namespace
