#include "platform/shell/Containment.h"

#include "platform/NativePath.h"
#include "platform/RuntimeError.h"
#include "platform/shell/FileOperationScope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

namespace platform::shell {

namespace {

QString stripTrailingSlashes(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The native form of a path, or the empty text when it cannot be translated.
QString nativeOf(const QString& path) {
    try {
        return stripTrailingSlashes(toNativePath(path));
    } catch (const RuntimeError&) {
        return QString();
    }
}

// Names of a path beneath a folder: none may be empty, "." or "..".
bool splitNames(const QString& relative, std::vector<QByteArray>& out) {
    for (const QString& part : relative.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        out.push_back(QFile::encodeName(part));
    }
    return true;
}

bool isBeneath(const QString& path, const QString& folder) {
    const QString prefix = folder == QLatin1String("/") ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix) && path.size() > prefix.size();
}

QString below(const QString& path, const QString& folder) {
    return path.mid(folder == QLatin1String("/") ? 1 : folder.size() + 1);
}

#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
bool gOpenat2Works = true;

// One call for the whole walk where the kernel has it. -1 with errno; ENOSYS when the call is
// not at hand (an old kernel or a filter that forbids it), so the walk below is taken.
int openat2Beneath(int base, const std::vector<QByteArray>& parts) {
    if (!gOpenat2Works) {
        errno = ENOSYS;
        return -1;
    }
    QByteArray joined;
    for (const QByteArray& p : parts) {
        if (!joined.isEmpty())
            joined += '/';
        joined += p;
    }
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, base, joined.constData(), &how, sizeof how);
    if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG)) {
        gOpenat2Works = false;
        errno = ENOSYS;
    }
    return static_cast<int>(fd);
}
#else
int openat2Beneath(int, const std::vector<QByteArray>&) {
    errno = ENOSYS;
    return -1;
}
#endif

} // namespace

QString Location::path() const {
    const QString name = QFile::decodeName(this->name);
    return folderPath == QLatin1String("/") ? folderPath + name
                                            : folderPath + QLatin1Char('/') + name;
}

int openBeneath(int base, const std::vector<QByteArray>& parts, bool createFolders) {
    if (parts.empty())
        return ::fcntl(base, F_DUPFD_CLOEXEC, 0);
    if (!createFolders) {
        const int fd = openat2Beneath(base, parts);
        // EAGAIN: a rename elsewhere raced the lookup; the walk decides instead.
        if (fd >= 0 || (errno != ENOSYS && errno != EAGAIN))
            return fd;
    }
    UniqueFd current(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    if (!current.valid())
        return -1;
    for (const QByteArray& part : parts) {
        int fd = openFolderAt(current.get(), part.constData());
        if (fd < 0 && errno == ENOENT && createFolders) {
            if (::mkdirat(current.get(), part.constData(), 0777) != 0 && errno != EEXIST)
                return -1;
            fd = openFolderAt(current.get(), part.constData());
        }
        if (fd < 0)
            return -1;
        current.reset(fd);
    }
    return current.release();
}

Gate::Gate() : mScope(FileOperationScope::active()) {}

int Gate::locateUnconfined(const QString& native, bool createFolders, Location& out) const {
    const QFileInfo info(native);
    const QString folder = info.path();
    const QString name = info.fileName();
    if (name.isEmpty())
        return EINVAL;
    if (createFolders && !QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    out.folder = std::make_shared<UniqueFd>(fd);
    out.name = QFile::encodeName(name);
    out.folderPath = folder;
    out.followLast = true;
    return 0;
}

int Gate::locate(const QString& item, Access access, bool createFolders, Location& out,
                 QString& refusal) const {
    refusal.clear();
    const QString native = nativeOf(item);
    if (native.isEmpty())
        return ENOENT;
    if (!mScope)
        return locateUnconfined(native, createFolders, out);

    const ConfinedFolder& root = access == Access::Read ? mScope->readRoot() : mScope->writeRoot();
    const QString outside =
        QStringLiteral("It lies outside the folder that this operation may change.");
    if (root.base.trimmed().isEmpty() || root.entry.trimmed().isEmpty()) {
        refusal = outside;
        return EACCES;
    }
    const QString baseNative = nativeOf(root.base);
    const QString rootNative = nativeOf(root.base + QLatin1Char('\\') + root.entry);
    std::vector<QByteArray> parts;
    if (baseNative.isEmpty() || rootNative.isEmpty() || !isBeneath(rootNative, baseNative) ||
        !splitNames(below(rootNative, baseNative), parts)) {
        refusal = QStringLiteral("The folder that this operation may change could not be "
                                 "worked out, so nothing was changed.");
        return EACCES;
    }
    if (native != rootNative) {
        if (!isBeneath(native, rootNative)) {
            refusal = outside;
            return EACCES;
        }
        if (!splitNames(below(native, rootNative), parts)) {
            refusal = QStringLiteral("Its path holds \".\" or \"..\", which this operation does "
                                     "not follow.");
            return EACCES;
        }
    }

    // The base is resolved as its path names it; a missing one is made when folders are made.
    const QByteArray baseName = QFile::encodeName(baseNative);
    if (createFolders && !QFileInfo(baseNative).isDir())
        QDir().mkpath(baseNative);
    UniqueFd base(::open(baseName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base.valid()) {
        const int e = errno;
        if (e == ENOENT)
            return ENOENT;
        refusal = QStringLiteral("The folder %1 cannot be opened, so nothing beneath it was "
                                 "changed.")
                      .arg(baseNative);
        return e;
    }

    const QByteArray name = parts.back();
    parts.pop_back();
    const int fd = openBeneath(base.get(), parts, createFolders);
    if (fd < 0) {
        const int e = errno;
        if (e == ELOOP || e == EXDEV) {
            refusal = QStringLiteral("A folder on its way is a symbolic link, which this "
                                     "operation does not follow.");
            return EACCES;
        }
        return e;
    }
    out.folder = std::make_shared<UniqueFd>(fd);
    out.name = name;
    out.folderPath = QFileInfo(native).path();
    out.followLast = false;
    return 0;
}

} // namespace platform::shell
