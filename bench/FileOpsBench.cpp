// Installing and uninstalling a level pack of 1,000 files / 100 MB in nested folders:
// FILE_CopyDirectory with the shell's progress window on, against `cp -r` of the same tree, and
// FILE_DeleteDirectory against `rm -rf`. Each timed run starts from the same state: no target,
// the written data flushed to disk, so neither side pays for the other's write-back.
#include "BenchInputs.h"
#include "ProcessRunner.h"

#include "fileops/FILE_FileRoutines.h"
#include "platform/gui/ShellWindows.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 1000;
constexpr qint64 kBytes = 100LL * 1024 * 1024;

QString target() {
    return bench::workDir() + QStringLiteral("/installed");
}

void removeTarget() {
    QDir(target()).removeRecursively();
    ::sync();
}

// The tree under `root`: file count and byte count, to check that a copy is whole.
std::pair<int, qint64> measureTree(const QString& root) {
    int files = 0;
    qint64 bytes = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++files;
        bytes += it.fileInfo().size();
    }
    return {files, bytes};
}

bool checkCopy(benchmark::State& state) {
    if (measureTree(target()) != std::make_pair(kFiles, kBytes)) {
        state.SkipWithError("the copy is not complete");
        return false;
    }
    return true;
}

void BM_CopyPack_CpR(benchmark::State& state) {
    const QString pack = bench::levelPack(kFiles, kBytes);
    for (auto _ : state) {
        state.PauseTiming();
        removeTarget();
        state.ResumeTiming();
        if (bench::runProcess({QStringLiteral("cp"), QStringLiteral("-r"), pack, target()})
                .exitCode != 0) {
            state.SkipWithError("cp -r failed");
            return;
        }
    }
    checkCopy(state);
    state.SetBytesProcessed(state.iterations() * kBytes);
    removeTarget();
}

void BM_CopyPack_FILE_CopyDirectory(benchmark::State& state) {
    const QString pack = bench::levelPack(kFiles, kBytes);
    SHELL_InstallWindows();
    ShellWindows::setProgressDelay(0); // the progress window shows from the start
    for (auto _ : state) {
        state.PauseTiming();
        removeTarget();
        state.ResumeTiming();
        FILE_CopyDirectory(pack, target());
    }
    checkCopy(state);
    state.SetBytesProcessed(state.iterations() * kBytes);
    removeTarget();
}

void copyForDelete(benchmark::State& state) {
    state.PauseTiming();
    removeTarget();
    bench::runProcess(
        {QStringLiteral("cp"), QStringLiteral("-r"), bench::levelPack(kFiles, kBytes), target()});
    ::sync();
    state.ResumeTiming();
}

void BM_DeletePack_RmRf(benchmark::State& state) {
    for (auto _ : state) {
        copyForDelete(state);
        bench::runProcess({QStringLiteral("rm"), QStringLiteral("-rf"), target()});
    }
    if (QFileInfo::exists(target()))
        state.SkipWithError("rm -rf left the folder");
}

void BM_DeletePack_FILE_DeleteDirectory(benchmark::State& state) {
    SHELL_InstallWindows();
    ShellWindows::setProgressDelay(0);
    for (auto _ : state) {
        copyForDelete(state);
        FILE_DeleteDirectory(target());
    }
    if (QFileInfo::exists(target()))
        state.SkipWithError("FILE_DeleteDirectory left the folder");
}

BENCHMARK(BM_CopyPack_CpR)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_CopyPack_FILE_CopyDirectory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4);
BENCHMARK(BM_DeletePack_RmRf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_DeletePack_FILE_DeleteDirectory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4);

} // namespace
