#pragma once
// Small helpers shared by the fuzz targets: a private scratch folder per process, writing the
// input to a file in it, and a check that stops the run with a message when a rule is broken. The
// targets that reach windows start their application with FuzzApplication.h.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzzsupport {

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
