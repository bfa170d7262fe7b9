#include "platform/NativePath.h"

#include "platform/NameMatch.h"
#include "platform/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

QString winePrefix() {
    QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (prefix.isEmpty())
        prefix = QDir::homePath() + QStringLiteral("/.wine");
    while (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    return prefix;
}

namespace {

bool isDriveLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Whether `path` is a folder (links followed). With `opened`, told by opening it: the descriptor
// goes there, or -1 and the open's error for a folder that is there but cannot be opened.
bool isFolder(const QString& path, DrivePath* opened) {
    if (!opened)
        return QFileInfo(path).isDir();
    const QByteArray name = QFile::encodeName(path);
    opened->folderFd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    opened->folderError = 0;
    if (opened->folderFd >= 0)
        return true;
    opened->folderError = errno;
    if (opened->folderError == ENOENT || opened->folderError == ENOTDIR)
        return false;
    // Only a look tells a folder that cannot be opened from no folder at all.
    struct stat st {};
    return ::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder that a drive letter stands for, or raises 76.
QString driveRoot(QChar letter, DrivePath* opened = nullptr) {
    const QString prefix = winePrefix();
    const QString lower = QString(letter).toLower();
    const QString device = prefix + QStringLiteral("/dosdevices/") + lower + QLatin1Char(':');
    if (isFolder(device, opened))
        return device;
    if (lower == QLatin1String("c")) {
        const QString driveC = prefix + QStringLiteral("/drive_c");
        if (isFolder(driveC, opened))
            return driveC;
    }
    raise(ERR_PATH_NOT_FOUND);
}

// Appends the components of `rest` to `base`, each matched without regard to case while the
// folders exist. Below a drive (`onDrive`) "." and ".." are taken as Windows takes them, by the
// text: "." names the folder itself and ".." the one above, but never above the drive's root, so
// "C:\..\x" is "C:\x" and no program path leaves the drive's folder. Elsewhere they are left to
// the system.
QString appendComponents(const QString& base, const QString& rest, bool onDrive) {
    struct Component {
        QString name;
        bool matched; // it, and every component before it, exists on disk
    };
    std::vector<Component> kept;
    const auto folderOf = [&](std::size_t count) {
        QString folder = base;
        for (std::size_t j = 0; j < count; ++j) {
            if (!folder.endsWith(QLatin1Char('/')))
                folder += QLatin1Char('/');
            folder += kept[j].name;
        }
        return folder;
    };
    const QStringList parts = rest.split(QLatin1Char('/'));
    // A path of plain names that stands as written needs no name matched: every folder on its
    // way exists as written too, so one look at the whole path gives what the walk would.
    const bool plain = std::none_of(parts.begin(), parts.end(), [](const QString& part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..");
    });
    if (plain) {
        const QString whole =
            base.endsWith(QLatin1Char('/')) ? base + rest : base + QLatin1Char('/') + rest;
        if (QFileInfo::exists(whole))
            return whole;
    }
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const QString& part = parts[k];
        if (part.isEmpty() && k != parts.size() - 1)
            continue; // doubled separators name the same folder
        const bool matching = kept.empty() || kept.back().matched;
        const bool dots = part == QLatin1String(".") || part == QLatin1String("..");
        if (onDrive && dots) {
            if (part == QLatin1String("..") && !kept.empty())
                kept.pop_back();
            continue;
        }
        if (!matching || part.isEmpty() || dots) {
            kept.push_back({part, false});
            continue;
        }
        const QString folder = folderOf(kept.size());
        const QString direct =
            folder.endsWith(QLatin1Char('/')) ? folder + part : folder + QLatin1Char('/') + part;
        if (QFileInfo::exists(direct)) {
            kept.push_back({part, true});
            continue;
        }
        const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot);
        Component chosen{part, false};
        const QByteArray wanted = nameMatchKey(QFile::encodeName(part));
        for (const QString& name : names) {
            // A name whose bytes are not valid text comes back from the listing with U+FFFD in
            // their place, and would lead to another file; it matches nothing asked for by text.
            const QByteArray bytes = QFile::encodeName(name);
            if (nameMatchKey(bytes) == wanted &&
                QFileInfo::exists(folder + QLatin1Char('/') + name)) {
                chosen = {name, true};
                break;
            }
        }
        kept.push_back(chosen);
    }
    QString path = folderOf(kept.size());
    if (!parts.isEmpty() && parts.back().isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

bool isSharePath(const QString& programPath) {
    const auto separator = [&](qsizetype k) {
        return programPath.size() > k &&
               (programPath[k] == QLatin1Char('\\') || programPath[k] == QLatin1Char('/'));
    };
    return separator(0) && separator(1);
}

bool startsWithDrive(const QString& programPath) {
    return programPath.size() >= 2 && programPath[1] == QLatin1Char(':') &&
           isDriveLetter(programPath[0]);
}

QString driveFolder(const QString& programPath) {
    if (isSharePath(programPath))
        raise(ERR_PATH_NOT_FOUND);
    return driveRoot(startsWithDrive(programPath) ? programPath[0] : QLatin1Char('c'));
}

namespace {
DrivePath drivePath(const QString& programPath, bool open) {
    if (isSharePath(programPath))
        raise(ERR_PATH_NOT_FOUND);
    QString path = programPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    DrivePath out;
    out.folder = driveRoot(startsWithDrive(programPath) ? programPath[0] : QLatin1Char('c'),
                           open ? &out : nullptr);
    QString rest = startsWithDrive(path) ? path.mid(2) : path;
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    out.native = rest.isEmpty() ? out.folder : appendComponents(out.folder, rest, true);
    return out;
}
} // namespace

DrivePath toDrivePathAndFolder(const QString& programPath) {
    return drivePath(programPath, false);
}

DrivePath openDrivePath(const QString& programPath) {
    return drivePath(programPath, true);
}

QString toDrivePath(const QString& programPath) {
    return toDrivePathAndFolder(programPath).native;
}

QString toNativePath(const QString& programPath) {
    // A share or device path names no folder of the prefix's drives, and none on this machine.
    if (isSharePath(programPath))
        raise(ERR_PATH_NOT_FOUND);
    // A drive path, or one rooted with a backslash: on the current drive, which is C:.
    if (startsWithDrive(programPath) || programPath.startsWith(QLatin1Char('\\')))
        return toDrivePath(programPath);
    QString path = programPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/'))) {
        QString rest = path.mid(1);
        if (rest.isEmpty())
            return path;
        return appendComponents(QStringLiteral("/"), rest, false);
    }
    if (path.isEmpty())
        return path;
    // Relative paths are matched from the current folder but stay relative.
    const QString matched = appendComponents(QDir::currentPath(), path, false);
    const QString current = QDir::currentPath();
    if (matched.startsWith(current + QLatin1Char('/')))
        return matched.mid(current.size() + 1);
    return path;
}

} // namespace platform
