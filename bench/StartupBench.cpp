// Start-up as a whole process, offscreen: the harness (the program's Main with a catalog of 10,000
// or 32,767 entries, until the main window is shown and idle) against a bare Qt Widgets program
// showing an empty window, and against the floor program that only reads the same catalog, notes
// its lines and shows their names. Each reports its peak resident memory (VmHWM) too.
#include "BenchInputs.h"
#include "ProcessRunner.h"

#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace {

// The VmHWM that the process wrote, in bytes; 0 when it wrote none.
double readPeak(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().simplified().split(' ');
    return parts.size() >= 2 ? parts[1].toDouble() * 1024.0 : 0;
}

void runWhole(benchmark::State& state, const QStringList& argv) {
    const QString peakFile = bench::workDir() + QStringLiteral("/peak.txt");
    const QStringList env = {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                             QStringLiteral("QUILLMERE_BENCH_PEAK_FILE=") + peakFile};
    double peak = 0;
    for (auto _ : state) {
        QFile::remove(peakFile);
        const bench::ProcessResult r = bench::runProcess(argv, env);
        if (r.exitCode != 0) {
            state.SkipWithError("the process failed");
            return;
        }
        state.PauseTiming();
        peak = std::max(peak, readPeak(peakFile));
        state.ResumeTiming();
    }
    if (peak == 0)
        state.SkipWithError("the process reported no peak memory");
    state.counters["peak_rss_bytes"] = peak;
}

void BM_Startup_BareQtWindow(benchmark::State& state) {
    runWhole(state, {bench::binDir() + QStringLiteral("/bench_bare_qt_window")});
}

void BM_Startup_Floor(benchmark::State& state) {
    const QString catalog = bench::catalogFile(static_cast<int>(state.range(0)));
    runWhole(state, {bench::binDir() + QStringLiteral("/bench_floor_name_list"), catalog});
    state.counters["catalog_bytes"] = static_cast<double>(QFileInfo(catalog).size());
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
    runWhole(state, {harness});
    state.counters["catalog_bytes"] =
        static_cast<double>(QFileInfo(dir + QStringLiteral("/inputdat.txt")).size());
}

BENCHMARK(BM_Startup_BareQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Startup_Floor)->Arg(32767)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Startup_Program)
    ->Arg(10000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

} // namespace
