// Installing and uninstalling level packs of five shapes (1,000 files / 100 MB in nested
// folders; 10,000 small files; one 1 GB file; 50,000 empty files in one folder; a chain of 2,000
// folders): FILE_CopyDirectory with the shell's progress
// window on, against `cp -r` of the same tree, and FILE_DeleteDirectory against `rm -rf`, each
// baseline measured beside the program in the same run. The program's routines run as the
// Install loop calls them, confined to the entry's folders (the pack beside the "program
// folder", its folder in a levels folder), so the containment gate is part of every figure.
// Each timed run starts from the same state: no target, the written data flushed to disk, so
// neither side pays for the other's write-back. BM_CopyPack_PairedWithCpR runs the two copies in
// turn and gives their ratio pair by pair.
#include "BenchInputs.h"
#include "ProcessRunner.h"
#include "Statistics.h"

#include "config/GEN_LevelsResolution.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "fileops/FILE_FileRoutines.h"
#include "platform/gui/ShellWindows.h"
#include "platform/shell/PartialFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <unistd.h>

namespace {

enum class Layout { Nested, OneFolder, Chain };

struct Shape {
    const char* suffix; // after the benchmark's name; the first shape keeps the plain names
    int files;
    qint64 bytes;
    Layout layout = Layout::Nested;
    int depth = 0; // of a chain
};

const Shape kShapes[] = {
    {"", 1000, 100LL * 1024 * 1024},
    {"/small10000", 10000, 10000LL * 1024},
    {"/one1GB", 1, 1024LL * 1024 * 1024},
    {"/empty50000", 50000, 0, Layout::OneFolder},
    {"/deep2000", 1, 1024, Layout::Chain, 2000},
};

// The pack of a shape (made on first use): nested folders, `files` empty files in the pack's
// own folder, or a chain of `depth` folders with one file at its bottom.
QString packOf(const Shape& s) {
    if (s.layout == Layout::Nested)
        return bench::levelPack(s.files, s.bytes);
    const QString root = bench::workDir() + (s.layout == Layout::OneFolder
                                                 ? QStringLiteral("/flat-%1").arg(s.files)
                                                 : QStringLiteral("/chain-%1").arg(s.depth));
    if (QFileInfo::exists(root))
        return root;
    QString folder = root;
    for (int i = 0; i < s.depth; ++i)
        folder += QStringLiteral("/d");
    if (!QDir().mkpath(folder))
        qFatal("cannot make %s", qPrintable(root));
    for (int i = 0; i < s.files; ++i) {
        QFile f(folder + QStringLiteral("/file%1.dat").arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(s.bytes / s.files, 'x')) < 0)
            qFatal("cannot write in %s", qPrintable(root));
    }
    return root;
}

QString levels() {
    return bench::workDir() + QStringLiteral("/levels");
}

// The pack's folder name, which the target in the levels folder takes too.
QString packageOf(const QString& pack) {
    return QFileInfo(pack).fileName();
}

QString target(const Shape& s) {
    return levels() + QLatin1Char('/') + packageOf(packOf(s));
}

void removeTarget(const Shape& s) {
    QDir(target(s)).removeRecursively();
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

bool checkCopy(benchmark::State& state, const Shape& s) {
    if (measureTree(target(s)) != std::make_pair(s.files, s.bytes)) {
        state.SkipWithError("the copy is not complete");
        return false;
    }
    return true;
}

// What GEN_ProcessRegistry leaves for the entry whose Package is the pack's folder, and the
// folders its resolution holds.
GEN_EntryFolders gFolders;

void resolveEntry(const Shape& s) {
    const QString pack = packOf(s);
    gsAppPath = QFileInfo(pack).path();
    gsFromToDirectory = gsAppPath + QLatin1Char('\\') + packageOf(pack);
    gsLevelsDirectory = levels() + QLatin1Char('\\') + packageOf(pack);
    // The folders as the resolution holds them.
    GEN_EntryFolders& folders = gFolders;
    QDir().mkpath(levels());
    folders.program = platform::bindNativeFolder(gsAppPath);
    folders.levels = platform::bindNativeFolder(levels());
    folders.package = packageOf(pack);
}

void copyWithCp(benchmark::State& state, const Shape& s) {
    const QString pack = packOf(s);
    QDir().mkpath(levels());
    for (auto _ : state) {
        state.PauseTiming();
        removeTarget(s);
        state.ResumeTiming();
        if (bench::runProcess({QStringLiteral("cp"), QStringLiteral("-r"), pack, target(s)})
                .exitCode != 0) {
            state.SkipWithError("cp -r failed");
            return;
        }
    }
    checkCopy(state, s);
    state.SetBytesProcessed(state.iterations() * s.bytes);
    removeTarget(s);
}

void copyWithProgram(benchmark::State& state, const Shape& s) {
    resolveEntry(s);
    SHELL_InstallWindows();
    ShellWindows::setProgressDelay(0); // the progress window shows from the start
    for (auto _ : state) {
        state.PauseTiming();
        removeTarget(s);
        state.ResumeTiming();
        FILE_CopyDirectory(gsFromToDirectory, gsLevelsDirectory, gFolders);
    }
    checkCopy(state, s);
    state.SetBytesProcessed(state.iterations() * s.bytes);
    removeTarget(s);
}

// `cp -r` and the program in turn, A B A B ...: the ratio is taken pair by pair, so a drift of
// the shared machine's speed during the run moves both sides of a pair alike. The time shown is
// the program's; the counters are the median ratio of the pairs, its lowest and highest, and
// the median time of `cp -r`. `way` is how the program writes its files (the ..._PartialNames
// figure: each file with data under a partial name and renamed into place, as where unnamed files
// are not to be had).
void copyPaired(benchmark::State& state, const Shape& s, platform::shell::PartialWay way) {
    platform::shell::choosePartialWay(way);
    struct BestAfter {
        ~BestAfter() { platform::shell::choosePartialWay(platform::shell::PartialWay::Best); }
    } const restore;
    resolveEntry(s);
    SHELL_InstallWindows();
    ShellWindows::setProgressDelay(0);
    const QStringList cp{QStringLiteral("cp"), QStringLiteral("-r"), packOf(s), target(s)};
    const auto seconds = [](const auto& run) {
        const auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> ratios;
    std::vector<double> cpTimes;
    for (auto _ : state) {
        removeTarget(s);
        const double cpTime = seconds([&] { bench::runProcess(cp); });
        if (!checkCopy(state, s))
            return;
        removeTarget(s);
        const double programTime =
            seconds([&] { FILE_CopyDirectory(gsFromToDirectory, gsLevelsDirectory, gFolders); });
        state.SetIterationTime(programTime);
        ratios.push_back(programTime / cpTime);
        cpTimes.push_back(cpTime);
    }
    checkCopy(state, s);
    removeTarget(s);
    state.counters["per_cp"] = bench::median(ratios);
    state.counters["per_cp_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["per_cp_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["cp_ms"] = bench::median(cpTimes) * 1000;
}

void copyForDelete(benchmark::State& state, const Shape& s) {
    state.PauseTiming();
    removeTarget(s);
    QDir().mkpath(levels());
    bench::runProcess({QStringLiteral("cp"), QStringLiteral("-r"), packOf(s), target(s)});
    ::sync();
    state.ResumeTiming();
}

void deleteWithRm(benchmark::State& state, const Shape& s) {
    for (auto _ : state) {
        copyForDelete(state, s);
        bench::runProcess({QStringLiteral("rm"), QStringLiteral("-rf"), target(s)});
    }
    if (QFileInfo::exists(target(s)))
        state.SkipWithError("rm -rf left the folder");
}

void deleteWithProgram(benchmark::State& state, const Shape& s) {
    resolveEntry(s);
    SHELL_InstallWindows();
    ShellWindows::setProgressDelay(0);
    for (auto _ : state) {
        copyForDelete(state, s);
        FILE_DeleteDirectory(gsLevelsDirectory, gFolders);
    }
    if (QFileInfo::exists(target(s)))
        state.SkipWithError("FILE_DeleteDirectory left the folder");
}

void registerShape(const Shape& s, int iterations) {
    const auto add = [&](const char* name, void (*fn)(benchmark::State&, const Shape&)) {
        benchmark::RegisterBenchmark((std::string(name) + s.suffix).c_str(), fn, s)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(iterations);
    };
    add("BM_CopyPack_CpR", copyWithCp);
    const auto paired = [&](const char* name, platform::shell::PartialWay way) {
        benchmark::RegisterBenchmark((std::string(name) + s.suffix).c_str(), copyPaired, s, way)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(2 * iterations + 1);
    };
    paired("BM_CopyPack_PairedWithCpR", platform::shell::PartialWay::Best);
    if (s.files >= 10000 && s.bytes > 0)
        paired("BM_CopyPack_PairedWithCpR_PartialNames", platform::shell::PartialWay::Named);
    add("BM_CopyPack_FILE_CopyDirectory", copyWithProgram);
    add("BM_DeletePack_RmRf", deleteWithRm);
    add("BM_DeletePack_FILE_DeleteDirectory", deleteWithProgram);
}

const bool gRegistered = [] {
    registerShape(kShapes[0], 4);
    registerShape(kShapes[1], 4);
    registerShape(kShapes[2], 2);
    registerShape(kShapes[3], 4);
    registerShape(kShapes[4], 4);
    return true;
}();

} // namespace
