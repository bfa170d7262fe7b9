#pragma once
// Runs a program as a whole process and waits for it.

#include <QStringList>
#include <cstdint>

namespace bench {

struct ProcessResult {
    int exitCode = -1;
};

// argv[0] is looked up on PATH when it has no slash. `env` entries ("NAME=value") are added to
// this process's environment; `workDir` empty keeps the current folder.
ProcessResult runProcess(const QStringList& argv, const QStringList& env = {},
                         const QString& workDir = {});

} // namespace bench
