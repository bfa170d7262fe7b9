#pragma once
// Ends the process the first time the event loop is about to wait for events while every shown
// top-level window has been exposed (painted), i.e. when the program has become idle after its
// show. The exit is immediate (no teardown), so a whole-process time is start-up only.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace bench {

// Writes this process's VmHWM line (peak resident memory) to the file that
// QUILLMERE_BENCH_PEAK_FILE names, if any. (A parent's wait4() cannot tell it: a child started
// with vfork or posix_spawn inherits the parent's high-water mark.)
inline void reportPeakMemory() {
    const QByteArray target = qgetenv("QUILLMERE_BENCH_PEAK_FILE");
    if (target.isEmpty())
        return;
    std::FILE* in = std::fopen("/proc/self/status", "r");
    std::FILE* out = std::fopen(target.constData(), "w");
    char line[256];
    while (in && out && std::fgets(line, sizeof line, in))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            std::fputs(line, out);
    if (in)
        std::fclose(in);
    if (out)
        std::fclose(out);
}

// Copies this process's memory map with its figures (/proc/self/smaps) to the file that
// QUILLMERE_BENCH_SMAPS_FILE names, if any: where the peak memory goes, mapping by mapping.
inline void reportMemoryMap() {
    const QByteArray target = qgetenv("QUILLMERE_BENCH_SMAPS_FILE");
    if (target.isEmpty())
        return;
    std::FILE* in = std::fopen("/proc/self/smaps", "r");
    std::FILE* out = std::fopen(target.constData(), "w");
    char line[4096];
    while (in && out && std::fgets(line, sizeof line, in))
        std::fputs(line, out);
    if (in)
        std::fclose(in);
    if (out)
        std::fclose(out);
}

inline void exitWhenIdle() {
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     [] {
                         bool shown = false;
                         for (QWidget* w : QApplication::topLevelWidgets()) {
                             if (!w->isVisible())
                                 continue;
                             if (!w->windowHandle() || !w->windowHandle()->isExposed())
                                 return;
                             shown = true;
                         }
                         if (!shown)
                             return;
                         reportPeakMemory();
                         reportMemoryMap();
                         std::fflush(nullptr);
                         ::_exit(0);
                     });
}

} // namespace bench
