#pragma once
// Starts a program without waiting for it. The named file is started as it is: never through a
// shell and never split at spaces, so a name with spaces cannot start another program. Its folder
// becomes the working directory. A Windows program (a PE file, or a .exe, .bat, .cmd, .com or
// .msi file) is started through wine in the same prefix that the registry is read from.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace platform {

struct ProgramCommand {
    QString program;
    QStringList arguments;
    QString workingDirectory;
};

// The command that starts `file` (a program path or a native one). A missing file raises error 53,
// and so does a file beneath the held program folder (ProgramFolder.h) whose name now leads to
// another file than the one beneath that folder.
ProgramCommand programStartCommand(const QString& file);

// Whether wine, which starts the Windows programs, is on the search path.
bool wineInstalled();

// Starts the program and returns its process id. A missing file is error 53, and so is a Windows
// program when wine is not installed; a file that cannot be started is error 5.
int64_t startProgram(const QString& file);

} // namespace platform
