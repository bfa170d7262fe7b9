// Start-up as whole processes, offscreen, each until its window is shown and the event loop idle:
// the program's harness (Main with a catalog of 10,000 and of 32,767 entries) beside a bare Qt
// Widgets program showing an empty window, and beside the floor program that only reads the
// 32,767-entry catalog, notes its lines and shows their names, once reading the file and once
// mapping it, and once reading it into fresh anonymous memory and splitting it lazily (the floor
// that a catalog shrinking under it cannot crash), and the floor that reads the file so and
// shows the program's own main window (bench/FloorMainWindow.cpp). The seven run in turn within
// each round, so a
// machine whose speed drifts slows all of them alike; the figures are the medians over the rounds,
// the ratios the medians of each round's ratio. Each process reports its peak resident memory
// (VmHWM).
//
// Beside it, the program's start-up at 10,000 entries with the Wine prefix's store at 0.1, 3.3, 30
// and 200 MB against the same with a minimal store, and against reading the largest store once
// (dd), all in turn within each round.
#include "BenchInputs.h"
#include "ProcessRunner.h"
#include "Statistics.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// The VmHWM that the process wrote, in bytes; 0 when it wrote none.
double readPeak(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().simplified().split(' ');
    return parts.size() >= 2 ? parts[1].toDouble() * 1024.0 : 0;
}

struct Whole {
    QStringList argv;
    std::vector<double> ms;
    double peak = 0;
};

// Runs one process; false when it failed or reported no peak.
bool runOnce(Whole& w, const QString& prefix = {}) {
    const QString peakFile = bench::workDir() + QStringLiteral("/peak.txt");
    QFile::remove(peakFile);
    QStringList env = {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                       QStringLiteral("QUILLMERE_BENCH_PEAK_FILE=") + peakFile};
    if (!prefix.isEmpty())
        env << QStringLiteral("WINEPREFIX=") + prefix;
    const auto start = std::chrono::steady_clock::now();
    const bench::ProcessResult r = bench::runProcess(w.argv, env);
    const auto stop = std::chrono::steady_clock::now();
    if (r.exitCode != 0)
        return false;
    w.ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    const double peak = readPeak(peakFile);
    w.peak = std::max(w.peak, peak);
    return peak > 0;
}

// An executable copied into a generated installation (the program finds its files beside its
// executable; a copy, not a link, so that the folder is the one it really lives in).
QString placeIn(int entries, const QString& executable = QStringLiteral("bench_startup_harness")) {
    const QString dir = bench::installationDir(entries);
    const QString placed = dir + QStringLiteral("/Quillmere");
    QFile::remove(placed);
    if (!QFile::copy(bench::binDir() + QLatin1Char('/') + executable, placed))
        return {};
    return placed;
}

void BM_Startup(benchmark::State& state) {
    const QString small = placeIn(10000);
    const QString large = placeIn(32767);
    if (small.isEmpty() || large.isEmpty()) {
        state.SkipWithError("cannot place the harness in the installations");
        return;
    }
    const QString catalog = bench::installationDir(32767) + QStringLiteral("/inputdat.txt");
    // The window floor starts in an installation of its own whose catalog is empty.
    const QString windowFloor = placeIn(0, QStringLiteral("bench_floor_main_window"));
    if (windowFloor.isEmpty()) {
        state.SkipWithError("cannot place the window floor in its installation");
        return;
    }
    Whole bare{{bench::binDir() + QStringLiteral("/bench_bare_qt_window")}};
    Whole floor{{bench::binDir() + QStringLiteral("/bench_floor_name_list"), catalog}};
    Whole mapped{{bench::binDir() + QStringLiteral("/bench_floor_name_list"),
                  QStringLiteral("--map"), catalog}};
    Whole anonymous{{bench::binDir() + QStringLiteral("/bench_floor_name_list"),
                     QStringLiteral("--anonymous"), catalog}};
    Whole window{{windowFloor, catalog}};
    Whole program10k{{small}};
    Whole program{{large}};
    std::vector<Whole*> order = {&bare,   &floor,      &mapped, &anonymous,
                                 &window, &program10k, &program};
    for (auto _ : state) {
        for (Whole* w : order)
            if (!runOnce(*w)) {
                state.SkipWithError("a process failed or reported no peak memory");
                return;
            }
        std::rotate(order.begin(), order.begin() + 1, order.end());
    }
    std::vector<double> perBare, perFloor, perMapped, perAnonymous, perWindow, growth;
    for (std::size_t i = 0; i < program.ms.size(); ++i) {
        perBare.push_back(program.ms[i] / bare.ms[i]);
        perFloor.push_back(program.ms[i] / floor.ms[i]);
        perMapped.push_back(program.ms[i] / mapped.ms[i]);
        perAnonymous.push_back(program.ms[i] / anonymous.ms[i]);
        perWindow.push_back(program.ms[i] / window.ms[i]);
        growth.push_back(program.ms[i] / program10k.ms[i]);
    }
    state.counters["bare_ms"] = bench::median(bare.ms);
    state.counters["floor_ms"] = bench::median(floor.ms);
    state.counters["floor_mapped_ms"] = bench::median(mapped.ms);
    state.counters["program_10000_ms"] = bench::median(program10k.ms);
    state.counters["program_ms"] = bench::median(program.ms);
    state.counters["program_per_bare"] = bench::median(perBare);
    state.counters["program_per_floor"] = bench::median(perFloor);
    state.counters["program_per_floor_mapped"] = bench::median(perMapped);
    state.counters["floor_anonymous_ms"] = bench::median(anonymous.ms);
    state.counters["program_per_floor_anonymous"] = bench::median(perAnonymous);
    if (!perAnonymous.empty()) {
        state.counters["program_per_floor_anonymous_min"] =
            *std::min_element(perAnonymous.begin(), perAnonymous.end());
        state.counters["program_per_floor_anonymous_max"] =
            *std::max_element(perAnonymous.begin(), perAnonymous.end());
    }
    state.counters["floor_anonymous_peak_bytes"] = anonymous.peak;
    state.counters["floor_window_ms"] = bench::median(window.ms);
    state.counters["program_per_floor_window"] = bench::median(perWindow);
    if (!perWindow.empty()) {
        state.counters["program_per_floor_window_min"] =
            *std::min_element(perWindow.begin(), perWindow.end());
        state.counters["program_per_floor_window_max"] =
            *std::max_element(perWindow.begin(), perWindow.end());
    }
    state.counters["floor_window_peak_bytes"] = window.peak;
    state.counters["growth_10000_to_32767"] = bench::median(growth);
    state.counters["bare_peak_bytes"] = bare.peak;
    state.counters["floor_peak_bytes"] = floor.peak;
    state.counters["floor_mapped_peak_bytes"] = mapped.peak;
    state.counters["program_peak_bytes"] = program.peak;
    state.counters["catalog_bytes"] = static_cast<double>(QFileInfo(catalog).size());
}

// Each iteration is one round of the seven processes.
BENCHMARK(BM_Startup)->Iterations(12)->Unit(benchmark::kMillisecond)->UseRealTime();

// Waits until every prefix's store last changed more than two seconds ago (its change time,
// which a generated store has just now).
void waitUntilSettled(const std::vector<QString>& prefixes) {
    for (const QString& prefix : prefixes) {
        struct stat st {};
        if (::stat(QFile::encodeName(prefix + QStringLiteral("/system.reg")).constData(), &st) != 0)
            continue;
        for (;;) {
            struct timespec now {};
            ::clock_gettime(CLOCK_REALTIME, &now);
            if (now.tv_sec > st.st_ctim.tv_sec + 3)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

void BM_Startup_Registry(benchmark::State& state) {
    const QString harness = placeIn(10000);
    if (harness.isEmpty()) {
        state.SkipWithError("cannot place the harness in the installation");
        return;
    }
    // The stores of the curve, the minimal one first and the largest last: 200 MB, below the
    // most that is read of a store (256 MiB).
    const std::vector<qint64> sizes = {0, 100LL * 1000, 3300LL * 1000, 30LL * 1000 * 1000,
                                       200LL * 1000 * 1000};
    std::vector<QString> prefixes;
    std::vector<Whole> runs;
    for (qint64 size : sizes) {
        prefixes.push_back(bench::winePrefix(size));
        runs.push_back(Whole{{harness}, {}, 0});
    }
    const QString hugeStore = prefixes.back() + QStringLiteral("/system.reg");
    // As a prefix holds its store when the program starts: written more than two seconds before
    // (a store changed within two seconds of its read is read again at a later open, and the
    // program does not read it ahead of its first open).
    waitUntilSettled(prefixes);
    // Reading the largest store once, as a whole process, for the target.
    const QStringList readOnce{QStringLiteral("dd"), QStringLiteral("if=") + hugeStore,
                               QStringLiteral("of=/dev/null"), QStringLiteral("bs=1M"),
                               QStringLiteral("status=none")};
    std::vector<double> readMs;
    std::vector<std::size_t> order(sizes.size() + 1);
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    for (auto _ : state) {
        for (std::size_t k : order) {
            if (k == sizes.size()) {
                const auto start = std::chrono::steady_clock::now();
                bench::runProcess(readOnce);
                readMs.push_back(std::chrono::duration<double, std::milli>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
                continue;
            }
            if (!runOnce(runs[k], prefixes[k])) {
                state.SkipWithError("a process failed or reported no peak memory");
                return;
            }
        }
        std::rotate(order.begin(), order.begin() + 1, order.end());
    }
    const Whole& minimal = runs.front();
    const Whole& huge = runs.back();
    std::vector<double> ratio, extra, headroom;
    for (std::size_t i = 0; i < huge.ms.size(); ++i) {
        ratio.push_back(huge.ms[i] / minimal.ms[i]);
        extra.push_back(huge.ms[i] - minimal.ms[i]);
        headroom.push_back((huge.ms[i] - minimal.ms[i]) / readMs[i]);
    }
    const double storeBytes = static_cast<double>(QFileInfo(hugeStore).size());
    state.counters["minimal_ms"] = bench::median(minimal.ms);
    state.counters["huge_ms"] = bench::median(huge.ms);
    state.counters["huge_per_minimal"] = bench::median(ratio);
    state.counters["read_once_ms"] = bench::median(readMs);
    state.counters["huge_extra_ms"] = bench::median(extra);
    state.counters["huge_extra_per_read"] = bench::median(headroom);
    state.counters["huge_extra_per_read_min"] = *std::min_element(headroom.begin(), headroom.end());
    state.counters["huge_extra_per_read_max"] = *std::max_element(headroom.begin(), headroom.end());
    // The earlier target: one plus the time to read the store at 100 MB/s, over the minimal one.
    state.counters["target_per_minimal"] =
        1 + (storeBytes / 100e6 * 1000) / bench::median(minimal.ms);
    state.counters["huge_store_bytes"] = storeBytes;
    state.counters["huge_peak_bytes"] = huge.peak;
    state.counters["minimal_peak_bytes"] = minimal.peak;
    state.counters["huge_peak_extra_per_store"] = (huge.peak - minimal.peak) / storeBytes;
    const char* const names[] = {"store_0", "store_0.1MB", "store_3.3MB", "store_30MB",
                                 "store_200MB"};
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        state.counters[std::string(names[k]) + "_ms"] = bench::median(runs[k].ms);
        state.counters[std::string(names[k]) + "_peak_bytes"] = runs[k].peak;
    }
}

// Each iteration is one round of the five stores and the read.
BENCHMARK(BM_Startup_Registry)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
