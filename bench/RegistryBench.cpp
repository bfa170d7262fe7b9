// All In List Install over 100 entries (small folders, copied) with the Wine prefix's registry at
// the size of a real prefix (a 3.3 MB Wine-like system.reg) against the same with a minimal one.
// Each click goes through the whole Install loop as the user starts it: the levels resolution
// for every entry, the copies, the marks. The two prefixes take turns within each round, and the
// program is switched to the other prefix before each click, so every click meets a store it has
// not parsed yet and pays for reading it once. A third prefix holds a store of the same size
// written just before each click (its modification time set to the moment before the click, as
// wine leaves it when its server ends): such a store cannot be kept between clicks, and is read
// once in the click. The targets are removed between clicks, outside the timing.
#include "BenchInputs.h"
#include "Statistics.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "ui/frmMainForm.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kEntries = 100;

QString levelsOf(const QString& prefix) {
    return prefix + QStringLiteral("/drive_c/Games/Lanternfall/Levels");
}

void emptyLevels(const QString& prefix) {
    QDir(levelsOf(prefix)).removeRecursively();
    QDir().mkpath(levelsOf(prefix));
}

int installedCount(const QString& prefix) {
    return static_cast<int>(
        QDir(levelsOf(prefix)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

struct Side {
    QString prefix;
    std::vector<double> ms;
    bool justWritten = false;
};

// The store's modification time set to now, as a write just before the click leaves it.
void touchStore(const QString& prefix) {
    const QByteArray path = QFile::encodeName(prefix + QStringLiteral("/system.reg"));
    ::utimensat(AT_FDCWD, path.constData(), nullptr, 0);
}

void BM_Registry_AllInListInstall(benchmark::State& state) {
    Side minimal{bench::winePrefix(0), {}};
    Side winelike{bench::winePrefix(3300 * 1000), {}};
    Side fresh{bench::winePrefix(3300 * 1000 + 1), {}, true};
    frmMainForm::unload();
    GLBL_ClearGlobals();
    gsAppPath = bench::folderInstallation(kEntries);
    qputenv("WINEPREFIX", minimal.prefix.toLocal8Bit());
    frmMainForm* form = frmMainForm::instance();
    form->chkAllInList->setChecked(true);
    std::vector<Side*> order = {&minimal, &winelike, &fresh};
    for (auto _ : state) {
        for (Side* side : order) {
            emptyLevels(side->prefix);
            qputenv("WINEPREFIX", side->prefix.toLocal8Bit());
            if (side->justWritten)
                touchStore(side->prefix);
            const auto start = std::chrono::steady_clock::now();
            form->cmdInstall->click();
            const auto stop = std::chrono::steady_clock::now();
            side->ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
            if (installedCount(side->prefix) != kEntries) {
                state.SkipWithError("an Install click did not install every entry");
                break;
            }
        }
        std::rotate(order.begin(), order.begin() + 1, order.end());
    }
    std::vector<double> ratio, freshRatio;
    for (std::size_t i = 0; i < std::min(minimal.ms.size(), winelike.ms.size()); ++i)
        ratio.push_back(winelike.ms[i] / minimal.ms[i]);
    for (std::size_t i = 0; i < std::min(minimal.ms.size(), fresh.ms.size()); ++i)
        freshRatio.push_back(fresh.ms[i] / minimal.ms[i]);
    state.counters["minimal_ms"] = bench::median(minimal.ms);
    state.counters["winelike_ms"] = bench::median(winelike.ms);
    state.counters["winelike_per_minimal"] = bench::median(ratio);
    state.counters["just_written_ms"] = bench::median(fresh.ms);
    state.counters["just_written_per_minimal"] = bench::median(freshRatio);
    if (!freshRatio.empty()) {
        state.counters["just_written_per_minimal_min"] =
            *std::min_element(freshRatio.begin(), freshRatio.end());
        state.counters["just_written_per_minimal_max"] =
            *std::max_element(freshRatio.begin(), freshRatio.end());
    }
    state.counters["winelike_store_bytes"] =
        static_cast<double>(QFileInfo(winelike.prefix + QStringLiteral("/system.reg")).size());
    frmMainForm::unload();
    GLBL_ClearGlobals();
    qunsetenv("WINEPREFIX");
}

// Each iteration is one round: a click with each prefix.
BENCHMARK(BM_Registry_AllInListInstall)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
