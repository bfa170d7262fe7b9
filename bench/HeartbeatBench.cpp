// Whether the window answers during a long install: a heartbeat timer (every millisecond) in the
// program's event loop while FILE_CopyDirectory installs one 1 GiB file and 50,000 empty files,
// as the Install click calls it (the progress window after its usual delay), with the disk kept
// busy by a writer beside it (dd writing 2 GiB and flushing them). The figure is the longest gap
// between two turns of the loop (the first beat counted from the start of the copy, the end of
// the copy from the last beat); the time is the copy's. Beside it, how long the copy routine still
// waits once the progress window has closed, for the rest of the operation's work: the install
// record, written on the work's thread while the window's thread turns the loop (its gaps are in
// the figure). No click is open around the copy here, so the complete record's index is flushed
// to the disk at once, which with the disk kept busy may take a few hundred ms; within a click
// the flush waits for the click's end.
#include "BenchInputs.h"
#include "Statistics.h"

#include "config/GEN_LevelsResolution.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "fileops/FILE_FileRoutines.h"
#include "platform/gui/ShellWindows.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The program's shell windows, noting when the operation closes its progress window.
struct TimedWindows : ShellWindows {
    Clock::time_point ended;
    void endProgress() override {
        ShellWindows::endProgress();
        ended = Clock::now();
    }
};

// 50,000 empty files in the pack's own folder (made on first use).
QString manyFiles() {
    const QString root = bench::workDir() + QStringLiteral("/flat-50000");
    if (QFileInfo::exists(root))
        return root;
    QDir().mkpath(root);
    for (int i = 0; i < 50000; ++i) {
        QFile f(root + QStringLiteral("/file%1.dat").arg(i));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write in %s", qPrintable(root));
    }
    return root;
}

void BM_Heartbeat_Install(benchmark::State& state, bool oneBigFile) {
    const QString pack = oneBigFile ? bench::levelPack(1, 1024LL * 1024 * 1024) : manyFiles();
    const QString levels = bench::workDir() + QStringLiteral("/levels-heartbeat");
    const QString package = QFileInfo(pack).fileName();
    const QString target = levels + QLatin1Char('/') + package;
    QDir().mkpath(levels);
    gsAppPath = QFileInfo(pack).path();
    gsFromToDirectory = gsAppPath + QLatin1Char('\\') + package;
    gsLevelsDirectory = levels + QLatin1Char('\\') + package;
    GEN_EntryFolders folders;
    folders.program = platform::bindNativeFolder(gsAppPath);
    folders.levels = platform::bindNativeFolder(levels);
    folders.package = package;
    TimedWindows windows;
    platform::ShellUi* const before = platform::shellUi();
    platform::setShellUi(&windows);
    ShellWindows::setProgressDelay(500);
    const QString busy = bench::workDir() + QStringLiteral("/busy.dat");
    std::vector<double> gaps;
    std::vector<double> afterProgress;
    for (auto _ : state) {
        QDir(target).removeRecursively();
        ::sync();
        QProcess writer;
        writer.start(QStringLiteral("dd"),
                     {QStringLiteral("if=/dev/zero"), QStringLiteral("of=") + busy,
                      QStringLiteral("bs=1M"), QStringLiteral("count=2048"),
                      QStringLiteral("conv=fdatasync"), QStringLiteral("status=none")});
        writer.waitForStarted();
        ::usleep(200 * 1000); // the writer under way
        Clock::time_point last = Clock::now();
        double longest = 0;
        Clock::time_point longestFrom = last;
        QTimer beat;
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            const double gap = std::chrono::duration<double, std::milli>(now - last).count();
            if (gap > longest) {
                longest = gap;
                longestFrom = last;
            }
            last = now;
        });
        beat.start();
        const Clock::time_point start = last = Clock::now();
        FILE_CopyDirectory(gsFromToDirectory, gsLevelsDirectory, folders);
        const Clock::time_point stop = Clock::now();
        beat.stop();
        const double lastGap = std::chrono::duration<double, std::milli>(stop - last).count();
        if (lastGap > longest) {
            longest = lastGap;
            longestFrom = last;
        }
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        gaps.push_back(longest);
        afterProgress.push_back(
            std::chrono::duration<double, std::milli>(stop - windows.ended).count());
        // Where the longest gap began, from the start of the copy.
        state.counters["longest_gap_at_ms"] =
            std::chrono::duration<double, std::milli>(longestFrom - start).count();
        writer.kill();
        writer.waitForFinished();
        QFile::remove(busy);
        qint64 files = 0;
        for (QDirIterator it(target, QDir::Files, QDirIterator::Subdirectories); it.hasNext();
             it.next())
            ++files;
        if (files != (oneBigFile ? 1 : 50000)) {
            state.SkipWithError("the copy is not complete");
            break;
        }
    }
    QDir(target).removeRecursively();
    platform::setShellUi(before);
    ShellWindows::setProgressDelay(500);
    if (!afterProgress.empty())
        state.counters["work_after_progress_ms"] =
            *std::max_element(afterProgress.begin(), afterProgress.end());
    if (!gaps.empty()) {
        state.counters["longest_gap_ms"] = *std::max_element(gaps.begin(), gaps.end());
        state.counters["longest_gap_median_ms"] = bench::median(gaps);
    }
}
BENCHMARK_CAPTURE(BM_Heartbeat_Install, one1GB, true)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Heartbeat_Install, empty50000, false)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
