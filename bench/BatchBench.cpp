// All In List Install as the user starts it (a click on Install with "All In List" ticked), over
// lists of small entries (two files of 1 KiB each, copied): how the click grows with the list
// (100, 1,000, 10,000 and 32,767 entries), with the levels folder
// (100 entries into one that holds 0, 2,000 or 20,000 folders already), and against `cp -r` of the
// same 1,000 folders. The lists are the first entries of one installation of 32,767 entries; the
// compared clicks run in turn, pair by pair, and their ratios are taken pair by pair. The targets
// are removed between clicks, outside the timing.
#include "BenchInputs.h"
#include "ProcessRunner.h"
#include "Statistics.h"

#include "core/GEN_RecordViews.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "ui/frmMainForm.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

constexpr int kAll = 32767;

QString levelsOf(const QString& prefix) {
    return prefix + QStringLiteral("/drive_c/Games/Lanternfall/Levels");
}

// The entries installed by a click, removed (the folders that were there before stay).
void removeInstalled(const QString& prefix) {
    QDir levels(levelsOf(prefix));
    for (const QString& name : levels.entryList({QStringLiteral("Pack*")}, QDir::Dirs))
        QDir(levels.filePath(name)).removeRecursively();
}

int installedCount(const QString& prefix) {
    return static_cast<int>(
        QDir(levelsOf(prefix)).entryList({QStringLiteral("Pack*")}, QDir::Dirs).size());
}

// The main window over the installation, its list holding the first `entries` entries.
frmMainForm* formWithList(int entries) {
    frmMainForm* form = frmMainForm::instance();
    if (giListCount != entries) {
        GLBL_ResetArray(gListRecords);
        for (int k = 1; k <= entries; ++k)
            gListRecords.push_back(gAllRecords[static_cast<std::size_t>(k)]);
        giListCount = static_cast<int16_t>(entries);
        GEN_FillNameList();
    }
    form->chkAllInList->setChecked(true);
    return form;
}

void openInstallation() {
    frmMainForm::unload();
    GLBL_ClearGlobals();
    gsAppPath = bench::folderInstallation(kAll);
    qputenv("WINEPREFIX", bench::winePrefix(0).toLocal8Bit());
    frmMainForm::instance();
}

void closeInstallation() {
    frmMainForm::unload();
    GLBL_ClearGlobals();
    qunsetenv("WINEPREFIX");
}

// One click over the first `entries` entries into the prefix's levels folder, in milliseconds;
// a negative time when the click did not install every entry.
double click(int entries, const QString& prefix) {
    removeInstalled(prefix);
    qputenv("WINEPREFIX", prefix.toLocal8Bit());
    frmMainForm* form = formWithList(entries);
    const auto start = std::chrono::steady_clock::now();
    form->cmdInstall->click();
    const auto stop = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(stop - start).count();
    return installedCount(prefix) == entries ? ms : -1;
}

void setRatios(benchmark::State& state, const std::string& name, const std::vector<double>& a,
               const std::vector<double>& b) {
    std::vector<double> ratio;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        ratio.push_back(a[i] / b[i]);
    if (ratio.empty())
        return;
    state.counters[name] = bench::median(ratio);
    state.counters[name + "_min"] = *std::min_element(ratio.begin(), ratio.end());
    state.counters[name + "_max"] = *std::max_element(ratio.begin(), ratio.end());
}

// 100 and 1,000 entries in turn; the figure is the 1,000-entry click.
void BM_AllInList_Growth(benchmark::State& state) {
    openInstallation();
    const QString prefix = bench::winePrefix(0);
    std::vector<double> small, large;
    bool largeFirst = false;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool large1000 = (side == 0) == largeFirst;
            const double ms = click(large1000 ? 1000 : 100, prefix);
            if (ms < 0) {
                state.SkipWithError("a click did not install every entry");
                closeInstallation();
                return;
            }
            (large1000 ? large : small).push_back(ms);
            if (large1000)
                state.SetIterationTime(ms / 1000);
        }
        largeFirst = !largeFirst;
    }
    removeInstalled(prefix);
    state.counters["entries_100_ms"] = bench::median(small);
    state.counters["entries_1000_ms"] = bench::median(large);
    setRatios(state, "growth_100_to_1000", large, small);
    closeInstallation();
}
BENCHMARK(BM_AllInList_Growth)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// One click over many entries, for the curve.
void BM_AllInList_Install(benchmark::State& state) {
    openInstallation();
    const QString prefix = bench::winePrefix(0);
    const int entries = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const double ms = click(entries, prefix);
        if (ms < 0) {
            state.SkipWithError("a click did not install every entry");
            break;
        }
        state.SetIterationTime(ms / 1000);
        state.counters["ms_per_entry"] = ms / entries;
    }
    removeInstalled(prefix);
    closeInstallation();
}
BENCHMARK(BM_AllInList_Install)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(kAll)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// 100 entries into levels folders of 0, 2,000 and 20,000 folders, in turn; the figure is the
// click into 2,000.
void BM_AllInList_FullLevelsFolder(benchmark::State& state) {
    openInstallation();
    const std::vector<int> sizes = {0, 2000, 20000};
    std::vector<QString> prefixes;
    for (int size : sizes)
        prefixes.push_back(bench::winePrefixWithLevels(size));
    std::vector<std::vector<double>> ms(sizes.size());
    std::vector<std::size_t> order = {0, 1, 2};
    for (auto _ : state) {
        for (std::size_t side : order) {
            const double t = click(100, prefixes[side]);
            if (t < 0) {
                state.SkipWithError("a click did not install every entry");
                closeInstallation();
                return;
            }
            ms[side].push_back(t);
            if (side == 1)
                state.SetIterationTime(t / 1000);
        }
        std::rotate(order.begin(), order.begin() + 1, order.end());
    }
    for (const QString& prefix : prefixes)
        removeInstalled(prefix);
    state.counters["levels_0_ms"] = bench::median(ms[0]);
    state.counters["levels_2000_ms"] = bench::median(ms[1]);
    state.counters["levels_20000_ms"] = bench::median(ms[2]);
    setRatios(state, "levels_2000_per_0", ms[1], ms[0]);
    setRatios(state, "levels_20000_per_0", ms[2], ms[0]);
    closeInstallation();
}
BENCHMARK(BM_AllInList_FullLevelsFolder)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// 1,000 entries, and `cp -r` of the same 1,000 folders into an empty folder, in turn.
void BM_AllInList_PairedWithCpR(benchmark::State& state) {
    openInstallation();
    const QString prefix = bench::winePrefix(0);
    const QString into = bench::workDir() + QStringLiteral("/cp-1000");
    QStringList cp{QStringLiteral("cp"), QStringLiteral("-r")};
    for (int k = 1; k <= 1000; ++k)
        cp << gsAppPath + QStringLiteral("/Pack%1").arg(k);
    cp << into;
    std::vector<double> program, copy;
    for (auto _ : state) {
        QDir(into).removeRecursively();
        QDir().mkpath(into);
        const auto start = std::chrono::steady_clock::now();
        const int status = bench::runProcess(cp).exitCode;
        const auto stop = std::chrono::steady_clock::now();
        const double ms = click(1000, prefix);
        if (status != 0 || ms < 0) {
            state.SkipWithError("cp -r failed or a click did not install every entry");
            break;
        }
        copy.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
        program.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    QDir(into).removeRecursively();
    removeInstalled(prefix);
    state.counters["cp_ms"] = bench::median(copy);
    setRatios(state, "per_cp", program, copy);
    closeInstallation();
}
BENCHMARK(BM_AllInList_PairedWithCpR)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
