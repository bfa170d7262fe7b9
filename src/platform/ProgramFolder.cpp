/*
 * Keeps one folder descriptor with its path as shared state and opens names relative to that
 * descriptor. Until holdProgramFolder succeeds, the descriptor is -1, so belowProgramFolder gives
 * nothing and openBelowProgramFolder fails with EBADF. belowProgramFolder only compares text,
 * yielding the relative name that openBelowProgramFolder takes; the confinement itself comes from
 * openat2, or from a walk name by name where that call is lacking.
 */
#include "platform/ProgramFolder.h"

#include "platform/shell/Openat2.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {
struct Held {
    int fd = -1;
    QString path;
};
Held& held() {
    static Held h;
    return h;
}

QString withoutTrailingSlashes(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Where the kernel lacks openat2: one name at a time, no link followed at all.
int openNameByName(int base, const QByteArray& relative, int flags) {
    const QList<QByteArray> names = relative.split('/');
    // The walk closes each descriptor it leaves, so it starts from a duplicate; closing base would
    // end the hold on the folder.
    int current = ::fcntl(base, F_DUPFD_CLOEXEC, 0);
    for (qsizetype k = 0; current >= 0 && k < names.size(); ++k) {
        const QByteArray& name = names[k];
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            ::close(current);
            errno = EXDEV;
            return -1;
        }
        const bool last = k + 1 == names.size();
        const int next = ::openat(current, name.constData(),
                                  (last ? flags : O_RDONLY | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC);
        // close may overwrite errno, and the caller needs the reason openat failed.
        const int error = errno;
        ::close(current);
        errno = error;
        current = next;
    }
    return current;
}
} // namespace

bool holdProgramFolder(const QString& nativePath) {
    releaseProgramFolder();
    const QString path = withoutTrailingSlashes(nativePath);
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    held() = Held{fd, path};
    return true;
}

void releaseProgramFolder() {
    if (held().fd >= 0)
        ::close(held().fd);
    held() = Held{};
}

int heldProgramFolder() {
    return held().fd;
}

QString heldProgramFolderPath() {
    return held().path;
}

std::optional<QString> belowProgramFolder(const QString& nativePath) {
    const Held& h = held();
    if (h.fd < 0)
        return std::nullopt;
    // The added slash keeps "/opt/app2/x" from counting as beneath "/opt/app"; the root already
    // ends in one.
    const QString prefix = h.path == QLatin1String("/") ? h.path : h.path + QLatin1Char('/');
    if (!nativePath.startsWith(prefix) || nativePath.size() == prefix.size())
        return std::nullopt;
    return nativePath.mid(prefix.size());
}

int openBelowProgramFolder(const QString& relative, int flags) {
    const int base = held().fd;
    if (base < 0) {
        errno = EBADF;
        return -1;
    }
    const QByteArray name = QFile::encodeName(relative);
    // A NUL inside the name would cut it short at the system call and open another file.
    if (name.isEmpty() || name.contains('\0')) {
        errno = name.isEmpty() ? ENOENT : EINVAL;
        return -1;
    }
    int fd = -1;
    // EAGAIN means a concurrent rename or mount kept the kernel from vouching for a ".." step, so
    // a retry may succeed.
    for (int attempt = 0; attempt < 8; ++attempt) {
        fd = shell::openat2Item(base, name, flags, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
        if (fd >= 0 || errno != EAGAIN)
            break;
    }
    if (fd < 0 && errno == ENOSYS)
        fd = openNameByName(base, name, flags);
    return fd;
}

} // namespace platform
