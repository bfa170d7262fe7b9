#pragma once
// Opening a file for reading without ever blocking. A FIFO, a socket or a device opened the usual
// way can wait forever for a writer or a line; here the file is opened non-blocking, looked at,
// and refused unless it is a regular file, so every reader treats such a file as unreadable.

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// A descriptor open for blocking reads of the regular file at `nativePath` (close-on-exec), or -1
// with errno set: the open's own error, EISDIR for a folder, ENXIO for any other file that is not
// a regular file, EINVAL for a name holding a NUL.
int openRegularFile(const QString& nativePath);

// The whole content of the regular file at `nativePath`, or nothing when it cannot be read.
std::optional<QByteArray> readRegularFile(const QString& nativePath);

} // namespace platform
