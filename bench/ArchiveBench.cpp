// Installing a pack that is an archive (.tar) of two shapes, 10,000 files of 1 KiB and one 1 GiB
// file: FILE_CopyDirectory from the archive, as Install calls it (confined to the entry's
// folders, the shell's progress window on), paired with `bsdtar -xf` of the same archive into an
// empty folder, the two in turn and their ratio taken pair by pair. Each run starts from the
// same state: no target, the written data flushed to disk. The program's peak resident memory
// during its installs, above what it held before, is sampled at each progress report.
#include "BenchInputs.h"
#include "ProcessRunner.h"
#include "Statistics.h"

#include "config/GEN_LevelsResolution.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "fileops/FILE_FileRoutines.h"
#include "platform/gui/ShellWindows.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>
#include <unistd.h>

namespace {

struct Shape {
    const char* name;
    int files;
    qint64 fileBytes;
};

const Shape kShapes[] = {{"small10000", 10000, 1024}, {"one1GB", 1, qint64(1) << 30}};

QString archives() {
    return bench::workDir() + QStringLiteral("/archives");
}
QString levels() {
    return bench::workDir() + QStringLiteral("/archive-levels");
}
QString target(const Shape& s) {
    return levels() + QLatin1Char('/') + QLatin1String(s.name);
}
QString archiveOf(const Shape& s) {
    return archives() + QLatin1Char('/') + QLatin1String(s.name) + QStringLiteral(".tar");
}

// The archive of a shape (made on first use, by bsdtar from a folder of random bytes): the small
// files in ten folders.
void makeArchive(const Shape& s) {
    if (QFileInfo::exists(archiveOf(s)))
        return;
    const QString source = bench::workDir() + QStringLiteral("/archive-source-") + s.name;
    std::mt19937_64 random(13u);
    for (int i = 0; i < s.files; ++i) {
        const QString folder =
            s.files > 1 ? source + QStringLiteral("/area%1").arg(i % 10) : source;
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/file%1.dat").arg(i));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write in %s", qPrintable(source));
        QByteArray data(qMin<qint64>(s.fileBytes, qint64(1) << 24), Qt::Uninitialized);
        for (qint64 left = s.fileBytes; left > 0; left -= data.size()) {
            for (qsizetype j = 0; j + 8 <= data.size(); j += 8) {
                const uint64_t word = random();
                std::memcpy(data.data() + j, &word, 8);
            }
            f.write(data.constData(), qMin<qint64>(left, data.size()));
        }
    }
    QDir().mkpath(archives());
    if (bench::runProcess({QStringLiteral("bsdtar"), QStringLiteral("-cf"), archiveOf(s),
                           QStringLiteral("-C"), source, QStringLiteral(".")})
            .exitCode != 0)
        qFatal("bsdtar -cf failed for %s", s.name);
    QDir(source).removeRecursively();
}

void removeTarget(const Shape& s) {
    QDir(target(s)).removeRecursively();
    ::sync();
}

bool whole(const Shape& s) {
    int files = 0;
    qint64 bytes = 0;
    QDirIterator it(target(s), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++files;
        bytes += it.fileInfo().size();
    }
    return files == s.files && bytes == s.files * s.fileBytes;
}

qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// The shell's windows, with the resident memory sampled at each progress report.
struct SampledWindows : ShellWindows {
    qint64 peak = 0;
    bool updateProgress(const QString& item, int permille) override {
        peak = std::max(peak, residentBytes());
        return ShellWindows::updateProgress(item, permille);
    }
};

void installPaired(benchmark::State& state, const Shape& s) {
    makeArchive(s);
    QDir().mkpath(levels());
    SampledWindows windows;
    platform::setShellUi(&windows);
    ShellWindows::setProgressDelay(0);
    gsAppPath = archives();
    gsFromToDirectory = gsAppPath + QLatin1Char('\\') + QLatin1String(s.name);
    gsLevelsDirectory = levels() + QLatin1Char('\\') + QLatin1String(s.name);
    GEN_EntryFolders folders;
    folders.program = platform::bindNativeFolder(gsAppPath);
    folders.levels = platform::bindNativeFolder(levels());
    folders.package = QLatin1String(s.name);
    const QStringList bsdtar{QStringLiteral("bsdtar"), QStringLiteral("-xf"), archiveOf(s),
                             QStringLiteral("-C"), target(s)};
    const auto seconds = [](const auto& run) {
        const auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> ratios;
    std::vector<double> bsdtarTimes;
    qint64 growth = 0;
    for (auto _ : state) {
        removeTarget(s);
        QDir().mkpath(target(s)); // bsdtar extracts into an empty folder that is there
        const double bsdtarTime = seconds([&] { bench::runProcess(bsdtar); });
        if (!whole(s)) {
            state.SkipWithError("bsdtar -xf did not extract the whole archive");
            break;
        }
        removeTarget(s);
        const qint64 before = residentBytes();
        windows.peak = before;
        const double programTime =
            seconds([&] { FILE_CopyDirectory(gsFromToDirectory, gsLevelsDirectory, folders); });
        growth = std::max(growth, windows.peak - before);
        if (!whole(s)) {
            state.SkipWithError("the install is not complete");
            break;
        }
        state.SetIterationTime(programTime);
        ratios.push_back(programTime / bsdtarTime);
        bsdtarTimes.push_back(bsdtarTime);
    }
    removeTarget(s);
    platform::setShellUi(nullptr);
    if (ratios.empty())
        return;
    state.counters["per_bsdtar"] = bench::median(ratios);
    state.counters["per_bsdtar_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["per_bsdtar_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["bsdtar_ms"] = bench::median(bsdtarTimes) * 1000;
    state.counters["rss_growth_mb"] = double(growth) / (1 << 20);
}

const bool gRegistered = [] {
    for (const Shape& s : kShapes)
        benchmark::RegisterBenchmark(
            (std::string("BM_ArchiveInstall_PairedWithBsdtar/") + s.name).c_str(), installPaired, s)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(s.files > 1 ? 9 : 5);
    return true;
}();

} // namespace
