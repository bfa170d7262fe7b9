#include "platform/shell/BoundFolder.h"

#include "platform/NameMatch.h"
#include "platform/NativePath.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeError.h"
#include "platform/shell/NameIndex.h"
#include "platform/shell/Openat2.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString withoutTrailingSlashes(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// A rename elsewhere can make the kernel's lookup give up (EAGAIN); it is tried again a few
// times, then left to the walk.
int openat2Retrying(int base, const QByteArray& path, unsigned long long resolve) {
    int fd = -1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        fd = shell::openat2Folder(base, path, resolve);
        if (fd >= 0 || errno != EAGAIN)
            break;
    }
    return fd;
}

std::vector<QByteArray> encodedNames(const QStringList& names) {
    std::vector<QByteArray> out;
    for (const QString& n : names)
        out.push_back(QFile::encodeName(n));
    return out;
}

} // namespace

BoundFolder::BoundFolder(int fd, QString text, QString native)
    : mFd(std::make_shared<shell::UniqueFd>(fd)), mText(std::move(text)),
      mNative(std::move(native)) {}

BoundFolder BoundFolder::failed(int error, QString text, QString native) {
    BoundFolder out;
    out.mError = error == 0 ? ENOENT : error;
    out.mText = std::move(text);
    out.mNative = std::move(native);
    return out;
}

BoundFolder bindDriveFolder(const QString& programPath) {
    QString root, native;
    // The drive's folder opened where its path is worked out, not looked at there first.
    shell::UniqueFd drive;
    int driveError = 0;
    try {
        const DrivePath path = openDrivePath(programPath);
        drive.reset(path.folderFd);
        driveError = path.folderError;
        root = withoutTrailingSlashes(path.folder);
        native = withoutTrailingSlashes(path.native);
    } catch (const RuntimeError&) {
        return BoundFolder::failed(ENODEV, programPath);
    }
    QString rest;
    if (native != root) {
        if (!native.startsWith(root + QLatin1Char('/')))
            return BoundFolder::failed(EXDEV, programPath, native);
        rest = native.mid(root.size() + 1);
    }
    if (!drive.valid())
        return BoundFolder::failed(driveError, programPath, native);
    if (rest.isEmpty())
        return BoundFolder(drive.release(), programPath, native);
    const QByteArray encoded = QFile::encodeName(rest);
    int fd = openat2Retrying(drive.get(), encoded, RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS);
    if (fd < 0 && (errno == ENOSYS || errno == EAGAIN))
        fd = shell::openBeneath(drive.get(), encodedNames(rest.split(QLatin1Char('/'))), false);
    if (fd < 0)
        return BoundFolder::failed(errno, programPath, native);
    return BoundFolder(fd, programPath, native);
}

BoundFolder bindNativeFolder(const QString& nativePath) {
    const QString native = withoutTrailingSlashes(nativePath);
    if (native.isEmpty())
        return BoundFolder::failed(ENOENT, nativePath);
    const int fd =
        ::open(QFile::encodeName(native).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return BoundFolder::failed(errno, nativePath, native);
    return BoundFolder(fd, nativePath, native);
}

BoundFolder bindProgramFolder(const QString& nativePath) {
    const QString native = withoutTrailingSlashes(nativePath);
    const int held = heldProgramFolder();
    if (held < 0 || native.isEmpty() || native != heldProgramFolderPath())
        return bindNativeFolder(nativePath);
    const int fd = ::fcntl(held, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return BoundFolder::failed(errno, nativePath, native);
    return BoundFolder(fd, nativePath, native);
}

BoundFolder bindBeneath(const BoundFolder& parent, const QString& names, bool create) {
    const QString text = parent.text() + QLatin1Char('\\') + names;
    if (!parent.valid())
        return BoundFolder::failed(parent.error(), text);
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    // "." and ".." by the text, as Windows takes them; climbing above the parent leads out.
    QStringList parts;
    for (const QString& part : names.split(separators, Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part != QLatin1String("..")) {
            parts << part;
            continue;
        }
        if (parts.isEmpty())
            return BoundFolder::failed(EXDEV, text);
        parts.removeLast();
    }
    if (parts.isEmpty())
        return BoundFolder::failed(EINVAL, text);

    // Names that stand as written need no match: the open finds the folder the match would lead
    // to (a name is matched without regard to case only where it is not there as written).
    const QString asWritten = parts.join(QLatin1Char('/'));
    if (const int fd = openat2Retrying(parent.fd(), QFile::encodeName(asWritten),
                                       RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
        fd >= 0)
        return BoundFolder(fd, text, joined(parent.native(), asWritten));
    const int asWrittenError = errno;
    if (asWrittenError != ENOENT && asWrittenError != ENOSYS && asWrittenError != EAGAIN)
        return BoundFolder::failed(asWrittenError, text, joined(parent.native(), asWritten));

    // The names as the folders spell them, as far as they exist (the last one is matched in its
    // folder, and opened below).
    QStringList matched;
    shell::UniqueFd held;
    int current = parent.fd();
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const QString& part = parts[k];
        const QByteArray name = current >= 0 ? shell::matchName(current, QFile::encodeName(part))
                                             : QFile::encodeName(part);
        matched << QFile::decodeName(name);
        if (current >= 0 && k + 1 < parts.size()) {
            held.reset(::openat(current, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            current = held.get();
        }
    }
    held.reset();
    const QString native = joined(parent.native(), matched.join(QLatin1Char('/')));

    // Every name as written (the usual folder that is still to be made): the open just failed
    // on these very names, so it is not made again.
    int fd = -1;
    errno = ENOENT;
    if (matched != parts || asWrittenError != ENOENT) {
        const QByteArray relative = QFile::encodeName(matched.join(QLatin1Char('/')));
        fd = openat2Retrying(parent.fd(), relative, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
        if (fd < 0 && (errno == ENOSYS || errno == EAGAIN))
            fd = shell::openBeneath(parent.fd(), encodedNames(matched), false);
    }
    if (fd < 0 && errno == ENOENT && create)
        fd = shell::openBeneath(parent.fd(), encodedNames(matched), true);
    if (fd < 0)
        return BoundFolder::failed(errno, text, native);
    return BoundFolder(fd, text, native);
}

bool sameFolder(const BoundFolder& a, const BoundFolder& b) {
    struct stat sa {};
    struct stat sb {};
    return a.valid() && b.valid() && ::fstat(a.fd(), &sa) == 0 && ::fstat(b.fd(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace platform
