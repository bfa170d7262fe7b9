#include "platform/ProgramStart.h"

#include "platform/NativePath.h"
#include "platform/ProgramFolder.h"
#include "platform/RegularFile.h"
#include "platform/RuntimeError.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
bool isWindowsProgram(const QString& path) {
    static const QStringList suffixes = {QStringLiteral("exe"), QStringLiteral("bat"),
                                         QStringLiteral("cmd"), QStringLiteral("com"),
                                         QStringLiteral("msi")};
    if (suffixes.contains(QFileInfo(path).suffix().toLower()))
        return true;
    // Never a blocking open: a FIFO named as the installer must not stop the program.
    const int fd = openRegularFile(path);
    if (fd < 0)
        return false;
    char head[2] = {};
    const bool pe = ::read(fd, head, 2) == 2 && head[0] == 'M' && head[1] == 'Z';
    ::close(fd);
    return pe;
}
} // namespace

ProgramCommand programStartCommand(const QString& file) {
    QString path;
    try {
        path = toNativePath(file);
    } catch (const RuntimeError&) {
        raise(ERR_FILE_NOT_FOUND);
    }
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        raise(ERR_FILE_NOT_FOUND);
    ProgramCommand command;
    command.workingDirectory = info.absolutePath();
    const QString absolute = info.absoluteFilePath();
    // An installer beside the program is the file that lies beneath the folder held since
    // start-up: a name that leads anywhere else now (the folder swapped for a link, a link in it
    // that leads out) names no installer of the collection, and nothing is started.
    if (belowProgramFolder(absolute)) {
        const int fd = openRegularFile(absolute);
        struct stat held {};
        struct stat named {};
        const bool same = fd >= 0 && ::fstat(fd, &held) == 0 &&
                          ::stat(QFile::encodeName(absolute).constData(), &named) == 0 &&
                          held.st_dev == named.st_dev && held.st_ino == named.st_ino;
        if (fd >= 0)
            ::close(fd);
        if (!same)
            raise(ERR_FILE_NOT_FOUND);
    }
    if (isWindowsProgram(absolute)) {
        const QString suffix = info.suffix().toLower();
        command.program = QStringLiteral("wine");
        if (suffix == QLatin1String("exe") || suffix == QLatin1String("com") ||
            (suffix != QLatin1String("bat") && suffix != QLatin1String("cmd") &&
             suffix != QLatin1String("msi")))
            command.arguments = {absolute};
        else
            // start.exe opens batch files and installer packages by their association; /unix
            // takes the native name as one argument.
            command.arguments = {QStringLiteral("start"), QStringLiteral("/unix"), absolute};
    } else {
        command.program = absolute;
    }
    return command;
}

bool wineInstalled() {
    return !QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty();
}

int64_t startProgram(const QString& file) {
    const ProgramCommand command = programStartCommand(file);
    // The program that is missing then is wine itself.
    if (command.program == QLatin1String("wine") && !wineInstalled())
        raise(ERR_FILE_NOT_FOUND);
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setWorkingDirectory(command.workingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WINEPREFIX"), winePrefix());
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        raise(ERR_INVALID_CALL);
    return pid;
}

} // namespace platform
