#include "platform/RegularFile.h"

#include "platform/ProgramFolder.h"
#include "platform/SystemErrorText.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int openRegularFile(const QString& nativePath, struct stat* state) {
    if (nativePath.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    const QByteArray name = QFile::encodeName(nativePath);
    if (name.contains('\0')) {
        // The system would take the name up to the NUL: another file than the one named.
        errno = EINVAL;
        return -1;
    }
    // A file beneath the program's folder is opened from the folder held since start-up, so a
    // link put in the folder's place, or one inside it that leads out, is never followed.
    const std::optional<QString> below = belowProgramFolder(nativePath);
    const int fd = below ? openBelowProgramFolder(*below, O_RDONLY | O_NONBLOCK)
                         : ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    int refusal = 0;
    if (::fstat(fd, &st) != 0)
        refusal = errno;
    else if (S_ISDIR(st.st_mode))
        refusal = EISDIR;
    else if (!S_ISREG(st.st_mode))
        refusal = ENXIO;
    else {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            refusal = errno;
    }
    if (refusal != 0) {
        ::close(fd);
        errno = refusal;
        return -1;
    }
    if (state)
        *state = st;
    return fd;
}

FileContent readBounded(int fd, qint64 limit) {
    FileContent out;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.error = errno;
        return out;
    }
    if (st.st_size > limit) {
        out.error = EFBIG;
        return out;
    }
    // One buffer of the reported size (a file that reports none grows in steps), never more than
    // the bound and one byte: that byte, read, says the file holds more than the bound.
    QByteArray bytes;
    qsizetype used = 0;
    qsizetype capacity = static_cast<qsizetype>(std::min<qint64>(limit + 1, st.st_size + 1));
    capacity = std::max<qsizetype>(capacity, std::min<qint64>(limit + 1, 64 * 1024));
    bytes.resize(capacity);
    for (;;) {
        if (used == capacity) {
            if (used > limit) {
                out.error = EFBIG;
                return out;
            }
            capacity = static_cast<qsizetype>(std::min<qint64>(limit + 1, qint64(capacity) * 2));
            bytes.resize(capacity);
        }
        const ssize_t got = ::read(fd, bytes.data() + used, static_cast<size_t>(capacity - used));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            out.error = errno;
            return out;
        }
        if (got == 0)
            break;
        used += got;
    }
    if (used > limit) {
        out.error = EFBIG;
        return out;
    }
    bytes.truncate(used);
    out.bytes = std::move(bytes);
    return out;
}

FileContent readRegularFile(const QString& nativePath, qint64 limit) {
    const int fd = openRegularFile(nativePath);
    if (fd < 0)
        return FileContent{std::nullopt, errno};
    FileContent out = readBounded(fd, limit);
    ::close(fd);
    return out;
}

QString sizeText(qint64 bytes) {
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kMiB = kKiB * 1024;
    constexpr qint64 kGiB = kMiB * 1024;
    if (bytes >= kGiB && bytes % kGiB == 0)
        return QStringLiteral("%1 GiB").arg(bytes / kGiB);
    if (bytes >= kMiB && bytes % kMiB == 0)
        return QStringLiteral("%1 MiB").arg(bytes / kMiB);
    if (bytes >= kKiB && bytes % kKiB == 0)
        return QStringLiteral("%1 KiB").arg(bytes / kKiB);
    return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
}

QString fileReadReason(int error, qint64 limit) {
    switch (error) {
    case EFBIG:
        return QStringLiteral("It is larger than %1, the most that is read of it.")
            .arg(sizeText(limit));
    case EISDIR:
        return QStringLiteral("It is a folder, not a file.");
    case ENXIO: // what openRegularFile says of anything but a regular file or a folder
        return QStringLiteral("It is not a plain file (a named pipe, a socket or a device), so "
                              "it is not read.");
    default:
        return systemErrorText(error);
    }
}

ssize_t readFully(int fd, char* into, std::size_t size, off_t offset) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n =
            offset < 0 ? ::read(fd, into + got, size - got)
                       : ::pread(fd, into + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

} // namespace platform
