#pragma once
// Small helpers shared by the fuzz targets: the offscreen application of the targets that reach
// windows, a private scratch folder per process, writing the input to a file in it, and a check
// that stops the run with a message when a rule is broken.

#include "errors/LibErr_ErrorLibrary.h"
#include "ui/UI_InstallWindows.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzzsupport {

// Made on the first call and kept until the process ends: an offscreen QApplication watched by
// a `Filter` (the target's answer to the modal windows that come up), the program's windows
// installed as at start-up, and the error library initialised.
template <class Filter> void ensureApplication() {
    static const bool made = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
        static int argc = 1;
        static char name[] = "quillmere_fuzz";
        static char* argv[] = {name, nullptr};
        auto* app = new QApplication(argc, argv);
        app->installEventFilter(new Filter);
        UI_InstallWindows();
        LibErr_InitVariables();
        return true;
    }();
    (void)made;
}

// A folder of this process's own, removed at exit; libFuzzer's parallel jobs each get one.
inline const QString& scratchDir() {
    static const QString dir = [] {
        QByteArray templ = QDir::tempPath().toLocal8Bit() + "/quillmere-fuzz-XXXXXX";
        if (!::mkdtemp(templ.data()))
            std::abort();
        const QString path = QString::fromLocal8Bit(templ);
        static QString forCleanup;
        forCleanup = path;
        std::atexit([] { QDir(forCleanup).removeRecursively(); });
        return path;
    }();
    return dir;
}

inline QString writeScratch(const QString& name, const uint8_t* data, size_t size) {
    const QString path = scratchDir() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    return path;
}

[[noreturn]] inline void fail(const char* rule, const QString& detail = QString()) {
    std::fprintf(stderr, "RULE BROKEN: %s %s\n", rule, qPrintable(detail.left(400)));
    std::abort();
}

inline void check(bool ok, const char* rule, const QString& detail = QString()) {
    if (!ok)
        fail(rule, detail);
}

} // namespace fuzzsupport
