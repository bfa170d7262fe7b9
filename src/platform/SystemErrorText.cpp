/*
 * Maps errno values to fixed English sentences, several codes sharing one where the user needs no
 * finer distinction, and falls back on the C library's text for the rest.
 */
#include "platform/SystemErrorText.h"

#include <cerrno>
#include <cstring>

namespace platform {

QString systemErrorText(int error) {
    switch (error) {
    case ENOENT:
        return QStringLiteral("The system cannot find the file specified.");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("Access is denied.");
    case ENOSPC:
        return QStringLiteral("There is not enough space on the disk.");
    case EEXIST:
        return QStringLiteral("A file with the name you specified already exists.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Too many files are open, so the system cannot open the file.");
    default:
        // strerror gives its text without a full stop, so one is added to match the sentences
        // above.
        return QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.');
    }
}

} // namespace platform
