// The trash: the folder for an item found and checked, then the record written and the item
// renamed into it, all relative to open folders.
#include "platform/shell/Trash.h"

#include "platform/SystemErrorText.h"
#include "platform/shell/Descriptor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::shell {

namespace {

constexpr int kNameTries = 100; // names tried in the trash before it counts as full
constexpr int kMaxClimb = 4096; // folders climbed to find the top of a file system
const QByteArray kInfoSuffix = ".trashinfo";

QString quoted(const QString& path) {
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// The reason as every message of the shell words it ("Access is denied.").
QString errorText(int error) {
    return systemErrorText(error);
}

// A trash folder and the two folders inside it.
struct TrashFolders {
    UniqueFd files;
    UniqueFd info;
};

// Opens the folder `name` in `dir` as a part of the trash: made (for this user alone) when
// missing, then it must be a real folder (no link), owned by this user, on the device `device`.
// Empty when it is, else why not.
QString openChecked(int dir, const char* name, const QString& shown, dev_t device, UniqueFd& out) {
    out.reset(openFolderAt(dir, name));
    if (!out.valid() && errno == ENOENT) {
        if (::mkdirat(dir, name, 0700) != 0 && errno != EEXIST)
            return QStringLiteral("%1 could not be made: %2").arg(quoted(shown), errorText(errno));
        out.reset(openFolderAt(dir, name));
    }
    if (!out.valid()) {
        const int e = errno;
        if (e == ELOOP)
            return QStringLiteral("%1 is a symbolic link.").arg(quoted(shown));
        if (e == ENOTDIR)
            return QStringLiteral("%1 is not a folder.").arg(quoted(shown));
        return QStringLiteral("%1 cannot be opened: %2").arg(quoted(shown), errorText(e));
    }
    struct stat st {};
    if (::fstat(out.get(), &st) != 0)
        return QStringLiteral("%1 cannot be opened: %2").arg(quoted(shown), errorText(errno));
    if (st.st_uid != ::geteuid())
        return QStringLiteral("%1 does not belong to this user.").arg(quoted(shown));
    if (st.st_dev != device)
        return QStringLiteral("%1 lies on another file system than the item.").arg(quoted(shown));
    return QString();
}

// The trash folder `name` in `parent`, with its `files` and `info` folders.
QString openTrash(int parent, const char* name, const QString& shown, dev_t device,
                  TrashFolders& out) {
    UniqueFd trash;
    QString why = openChecked(parent, name, shown, device, trash);
    // Both inside are looked at before either is made: a trash that cannot be used is left as
    // it is.
    for (const char* inside : {"files", "info"}) {
        struct stat st {};
        if (why.isEmpty() && ::fstatat(trash.get(), inside, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(st.st_mode))
            why = (S_ISLNK(st.st_mode) ? QStringLiteral("%1 is a symbolic link.")
                                       : QStringLiteral("%1 is not a folder."))
                      .arg(quoted(shown + QLatin1Char('/') + QLatin1String(inside)));
    }
    if (why.isEmpty())
        why =
            openChecked(trash.get(), "files", shown + QStringLiteral("/files"), device, out.files);
    if (why.isEmpty())
        why = openChecked(trash.get(), "info", shown + QStringLiteral("/info"), device, out.info);
    return why;
}

// The user's data folder, as the environment names it (only an absolute path counts).
QByteArray dataHome() {
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    if (xdg.startsWith('/'))
        return xdg;
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return home + "/.local/share";
    return QByteArray();
}

// The top folder of the file system that holds the open folder `dir`: climbed to through "..",
// until the parent lies on another device or is the folder itself. Its path is built from the
// names on the way for messages only.
UniqueFd topOfFileSystem(int dir, const QString& folderShown, QString& shown) {
    UniqueFd current(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
    shown = folderShown;
    for (int k = 0; current.valid() && k < kMaxClimb; ++k) {
        struct stat here {};
        struct stat up {};
        UniqueFd parent(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent.valid() || ::fstat(current.get(), &here) != 0 ||
            ::fstat(parent.get(), &up) != 0)
            return UniqueFd();
        if (up.st_dev != here.st_dev || up.st_ino == here.st_ino)
            return current;
        current = std::move(parent);
        shown = QFileInfo(shown).path();
    }
    return UniqueFd();
}

// The record of the item's place, as the desktop trash keeps it.
QByteArray infoText(const QString& shown) {
    const QString absolute = QDir::cleanPath(QFileInfo(shown).absoluteFilePath());
    return "[Trash Info]\nPath=" + QUrl::toPercentEncoding(absolute, "/") + "\nDeletionDate=" +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
           '\n';
}

// The record written under a free name, then the item renamed to that name in `files`.
QString moveInto(const TrashFolders& trash, int dir, const QByteArray& name, const QString& shown) {
    const QByteArray text = infoText(shown);
    for (int k = 0; k < kNameTries; ++k) {
        const QByteArray candidate = k == 0 ? name : name + '.' + QByteArray::number(k + 1);
        const QByteArray infoName = candidate + kInfoSuffix;
        UniqueFd info(::openat(trash.info.get(), infoName.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!info.valid() && errno == EEXIST)
            continue;
        if (!info.valid())
            return QStringLiteral("Its record in the Trash cannot be written: ") + errorText(errno);
        const bool written = writeAll(info.get(), text);
        const int closed = info.close();
        int e = written ? closed : (errno ? errno : EIO);
        if (e == 0) {
            e = renameNoReplace(dir, name.constData(), trash.files.get(), candidate.constData());
            if (e == 0)
                return QString();
        }
        ::unlinkat(trash.info.get(), infoName.constData(), 0);
        if (e == EEXIST)
            continue;
        return QStringLiteral("It cannot be moved into the Trash: ") + errorText(e);
    }
    return QStringLiteral("The Trash holds no free name for it.");
}

} // namespace

QString moveToTrash(int dir, const QByteArray& name, const QString& shown) {
    struct stat folder {};
    if (::fstat(dir, &folder) != 0)
        return errorText(errno);
    TrashFolders trash;
    const QByteArray home = dataHome();
    if (home.isEmpty())
        return QStringLiteral("There is no Trash: neither XDG_DATA_HOME nor HOME names a folder.");
    const QString homeShown = QFile::decodeName(home);
    UniqueFd homeFd(::open(home.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat homeSt {};
    if (!homeFd.valid() || ::fstat(homeFd.get(), &homeSt) != 0)
        return QStringLiteral("There is no Trash: the folder %1 cannot be opened: %2")
            .arg(quoted(homeShown), errorText(errno));
    QString why;
    if (homeSt.st_dev == folder.st_dev) {
        why = openTrash(homeFd.get(), "Trash", homeShown + QStringLiteral("/Trash"), folder.st_dev,
                        trash);
    } else {
        // Another file system than the user's data: its own trash at its top.
        QString topShown;
        const QString folderShown = QFileInfo(shown).path();
        const UniqueFd top = topOfFileSystem(dir, folderShown, topShown);
        if (!top.valid())
            return QStringLiteral("The top of its file system cannot be found, so it has no "
                                  "Trash.");
        const QByteArray trashName = ".Trash-" + QByteArray::number(::geteuid());
        why = openTrash(top.get(), trashName.constData(),
                        topShown + QLatin1Char('/') + QFile::decodeName(trashName), folder.st_dev,
                        trash);
    }
    if (!why.isEmpty())
        return QStringLiteral("The Trash cannot be used: ") + why;
    return moveInto(trash, dir, name, shown);
}

} // namespace platform::shell
