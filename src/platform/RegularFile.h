#pragma once
// Opening a file for reading without ever blocking. A FIFO, a socket or a device opened the usual
// way can wait forever for a writer or a line; here the file is opened non-blocking, looked at,
// and refused unless it is a regular file, so every reader treats such a file as unreadable.

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// A descriptor open for blocking reads of the regular file at `nativePath` (close-on-exec), or -1
// with errno set: the open's own error, EISDIR for a folder, ENXIO for any other file that is not
// a regular file, EINVAL for a name holding a NUL. A file beneath the held program folder
// (ProgramFolder.h) is opened from it, following no link out of it (EXDEV or ELOOP). `state`,
// when given, receives the file's state as it was opened.
int openRegularFile(const QString& nativePath, struct stat* state = nullptr);

// What a bounded read gives: the file's bytes, or why there are none (an errno value of the open
// or the read; EFBIG when the file holds more than the bound).
struct FileContent {
    std::optional<QByteArray> bytes;
    int error = 0;
    explicit operator bool() const { return bytes.has_value(); }
};

// The whole content of the regular file at `nativePath`, at most `limit` bytes. The size the file
// reports is checked before anything is read (a sparse file counts by its size, not by what it
// takes on disk), and no more than `limit` bytes are ever read, so a file that grows while it is
// read, or reports no size, is refused as soon as it passes the bound: memory stays within the
// bound whatever the file.
FileContent readRegularFile(const QString& nativePath, qint64 limit);

// The same for a descriptor open for reading, from its current offset.
FileContent readBounded(int fd, qint64 limit);

// Reads `size` bytes of fd into `into`, with as many reads as it takes (an interrupted one is
// made again): from `offset`, or from the descriptor's own offset when it is negative. What was
// read (less only at the file's end), or -1 at an error (errno says which).
ssize_t readFully(int fd, char* into, std::size_t size, off_t offset = -1);

// "64 MiB", "4 KiB", "100 bytes": a bound as messages give it.
QString sizeText(qint64 bytes);

// Why a read failed, as a sentence: for EFBIG "It is larger than <limit>, the most that is read
// of it.", for a folder or a file that is not a plain one what it is, else the system's reason
// (systemErrorText).
QString fileReadReason(int error, qint64 limit);

} // namespace platform
