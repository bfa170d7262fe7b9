// What the install records cost. Verify of an installed pack against the pack itself, byte for
// byte, paired with `diff -rq` of the same two folders (one 1 GB file; 10,000 files of 1 KiB),
// the two in turn so that both read from the same page cache. And the program's start-up with a
// catalog of 32,767 folder entries of which 1,000 are installed and recorded, paired with the same
// start-up whose state folder holds no record (its first screen's installed entries are then
// compared with their packs and recorded afresh, as on the first start after an update).
// (Install with its record is BM_CopyPack_PairedWithCpR, FileOpsBench.cpp: the record is written
// by FILE_CopyDirectory.)
#include "BenchInputs.h"
#include "ProcessRunner.h"
#include "Statistics.h"

#include "platform/shell/Descriptor.h"
#include "platform/shell/FileOperationScope.h"
#include "records/REC_Install.h"
#include "records/REC_Mark.h"
#include "records/REC_Store.h"
#include "records/REC_Tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::shell::UniqueFd;

int openDir(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

double seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void verifyPaired(benchmark::State& state, int files, qint64 bytes) {
    const QString pack = bench::levelPack(files, bytes);
    const QString installed = bench::workDir() + QStringLiteral("/verified-%1").arg(files);
    if (!QFileInfo::exists(installed))
        bench::runProcess({QStringLiteral("cp"), QStringLiteral("-r"), pack, installed});
    const QStringList diff{QStringLiteral("diff"), QStringLiteral("-rq"), pack, installed};
    std::vector<double> ratios, diffTimes;
    for (auto _ : state) {
        int diffExit = -1;
        const double diffTime = seconds([&] { diffExit = bench::runProcess(diff).exitCode; });
        REC_Comparison found;
        const double verifyTime = seconds([&] {
            const UniqueFd a(openDir(pack));
            const UniqueFd b(openDir(installed));
            found = REC_CompareTrees(a.get(), b.get());
        });
        if (diffExit != 0 || found.error != 0 || !found.differences.empty()) {
            state.SkipWithError("the copy does not match its pack");
            return;
        }
        state.SetIterationTime(verifyTime);
        ratios.push_back(verifyTime / diffTime);
        diffTimes.push_back(diffTime);
    }
    state.counters["per_diff"] = bench::median(ratios);
    state.counters["per_diff_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["per_diff_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["diff_ms"] = bench::median(diffTimes) * 1000;
}

void BM_Verify_PairedWithDiff_1GB(benchmark::State& state) {
    verifyPaired(state, 1, 1024LL * 1024 * 1024);
}
void BM_Verify_PairedWithDiff_small10000(benchmark::State& state) {
    verifyPaired(state, 10000, 10000LL * 1024);
}
BENCHMARK(BM_Verify_PairedWithDiff_1GB)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Verify_PairedWithDiff_small10000)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The record of a completed install on its own, for the shapes of the install benchmark: made
// by a walk of the installed folder (where the copy's account cannot be used), or from the copy's
// account of what it made (an install's usual way; the account as the copy hands it over); the
// file list and the index written (the index flushed to the disk) either way.
void recordAlone(benchmark::State& state, int files, qint64 bytes, bool fromAccount) {
    const QString pack = bench::levelPack(files, bytes);
    const QString levels = bench::workDir() + QStringLiteral("/record-levels-%1").arg(files);
    const QString installed = levels + QStringLiteral("/Pack");
    if (!QFileInfo::exists(installed)) {
        QDir().mkpath(levels);
        bench::runProcess({QStringLiteral("cp"), QStringLiteral("-r"), pack, installed});
    }
    const UniqueFd levelsFd(openDir(levels));
    platform::CopyAccount account;
    {
        const UniqueFd folder(openDir(installed));
        struct stat st {};
        ::fstat(folder.get(), &st);
        account.placed = true;
        account.device = st.st_dev;
        account.inode = st.st_ino;
        for (const REC_Item& item : REC_ListTree(folder.get()).items)
            account.items.push_back(
                {item.path, platform::CopyAccount::Kind(char(item.kind)), item.size, item.mtimeNs});
    }
    REC_InstallStart start;
    start.first = true;
    const int walks = REC_InstallWalks();
    for (auto _ : state) {
        REC_Store store(levels);
        REC_EndInstall(store, start, QStringLiteral("Pack"), levelsFd.get(), -1, true,
                       fromAccount ? &account : nullptr);
        if (store.state(QStringLiteral("Pack")) != std::optional<bool>(true)) {
            state.SkipWithError("the record was not written");
            return;
        }
    }
    if ((REC_InstallWalks() == walks) != fromAccount)
        state.SkipWithError("the record was not made the way asked for");
}
void BM_RecordInstall(benchmark::State& state) {
    recordAlone(state, 1000, 100LL * 1024 * 1024, false);
}
void BM_RecordInstall_small10000(benchmark::State& state) {
    recordAlone(state, 10000, 10000LL * 1024, false);
}
void BM_RecordInstall_FromAccount(benchmark::State& state) {
    recordAlone(state, 1000, 100LL * 1024 * 1024, true);
}
void BM_RecordInstall_FromAccount_small10000(benchmark::State& state) {
    recordAlone(state, 10000, 10000LL * 1024, true);
}
BENCHMARK(BM_RecordInstall)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordInstall_small10000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RecordInstall_FromAccount)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RecordInstall_FromAccount_small10000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr int kEntries = 32767;
constexpr int kInstalled = 1000;

void BM_Startup_Records(benchmark::State& state) {
    const QString dir = bench::folderInstallation(kEntries);
    const QString harness = dir + QStringLiteral("/Quillmere");
    QFile::remove(harness);
    if (!QFile::copy(bench::binDir() + QStringLiteral("/bench_startup_harness"), harness)) {
        state.SkipWithError("cannot place the harness");
        return;
    }
    const QString prefix = bench::winePrefix(0);
    const QString levels = prefix + QStringLiteral("/drive_c/Games/Lanternfall/Levels");
    const QString recorded = bench::workDir() + QStringLiteral("/state-recorded");
    // The first 1,000 entries installed, and their records in one state folder.
    qputenv("XDG_STATE_HOME", QFile::encodeName(recorded));
    {
        QDir().mkpath(levels);
        const UniqueFd levelsFd(openDir(levels));
        REC_Store store(levels);
        for (int k = 1; k <= kInstalled; ++k) {
            const QString package = QStringLiteral("Pack%1").arg(k);
            if (!QFileInfo::exists(levels + QLatin1Char('/') + package))
                bench::runProcess({QStringLiteral("cp"), QStringLiteral("-r"),
                                   dir + QLatin1Char('/') + package,
                                   levels + QLatin1Char('/') + package});
            REC_RecordInstall(store, package, levelsFd.get(), -1);
        }
    }
    const QString fresh = bench::workDir() + QStringLiteral("/state-fresh");
    const auto run = [&](const QString& stateHome, std::vector<double>& times) {
        const QStringList env{QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                              QStringLiteral("WINEPREFIX=") + prefix,
                              QStringLiteral("XDG_STATE_HOME=") + stateHome};
        int exit = -1;
        times.push_back(seconds([&] { exit = bench::runProcess({harness}, env).exitCode; }) * 1000);
        return exit == 0;
    };
    std::vector<double> withRecords, without;
    bool recordsFirst = false;
    for (auto _ : state) {
        QDir(fresh).removeRecursively();
        const bool ok = recordsFirst ? run(recorded, withRecords) && run(fresh, without)
                                     : run(fresh, without) && run(recorded, withRecords);
        if (!ok) {
            state.SkipWithError("a start-up failed");
            return;
        }
        recordsFirst = !recordsFirst;
    }
    std::vector<double> ratio;
    for (std::size_t i = 0; i < withRecords.size(); ++i)
        ratio.push_back(withRecords[i] / without[i]);
    state.counters["records_ms"] = bench::median(withRecords);
    state.counters["without_ms"] = bench::median(without);
    state.counters["records_per_without"] = bench::median(ratio);
}
BENCHMARK(BM_Startup_Records)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
