// An item landing on an existing name: the question before a file is replaced, the new name
// that RenameOnCollision gives, and the refusal of an item copied onto itself or into itself.
#include "platform/shell/Operation.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>

namespace platform::shell {

QByteArray Operation::collisionName(int dir, const QByteArray& name, bool folder, int& error) {
    const QString full = QFile::decodeName(name);
    const QFileInfo info(full);
    const QString base = folder ? full : info.completeBaseName();
    const QString suffix =
        folder || info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // Each name taken gives the next; a name that cannot be looked at (too long, a folder that
    // went away, ...) ends the search, since every later one would fail the same way.
    for (int n = 1;; ++n) {
        const QString candidate =
            n == 1 ? QStringLiteral("%1 - Copy%2").arg(base, suffix)
                   : QStringLiteral("%1 - Copy (%2)%3").arg(base).arg(n).arg(suffix);
        const QByteArray encoded = QFile::encodeName(candidate);
        struct stat st {};
        if (::fstatat(dir, encoded.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        error = errno;
        if (error == ENOENT) {
            error = 0;
            return encoded;
        }
        return QByteArray();
    }
}

bool Operation::takeCollisionName(Item& target, bool folder, int32_t& error) {
    int e = 0;
    const QByteArray name = collisionName(target.dir, target.name, folder, e);
    if (name.isEmpty()) {
        error = fail(codeFor(e), target.path(),
                     QStringLiteral("No new name can be given to the copy. ") + reasonFor(e));
        return false;
    }
    target.name = name;
    return true;
}

int32_t Operation::refuseOntoItself(const Item& source, const Item& target) {
    struct stat st {};
    if (::fstatat(source.dir, source.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    // Told by device and inode, whatever names lead there: a levels folder that is the pack's
    // own folder under another name is the same folder.
    if (S_ISDIR(st.st_mode)) {
        if (liesWithin(target.dir, target.name, st))
            return refuse(SHERR_DEST_SUBTREE, source.path(),
                          QStringLiteral("The destination folder is a subfolder of the source "
                                         "folder."));
        return 0;
    }
    struct stat existing {};
    if (!flag(FOF_RENAMEONCOLLISION) &&
        ::fstatat(target.dir, target.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        existing.st_dev == st.st_dev && existing.st_ino == st.st_ino)
        return refuse(SHERR_ALREADY_EXISTS, source.path(), sameFile());
    return 0;
}

Operation::Collision Operation::resolveCollision(const Item& source, const struct stat& sourceStat,
                                                 Item& target, int32_t& error) {
    struct stat existing {};
    if (::fstatat(target.dir, target.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
        return Collision::Go;
    const bool same = existing.st_dev == sourceStat.st_dev && existing.st_ino == sourceStat.st_ino;
    // An item onto itself is refused (a copy would only double it beside itself); with
    // RenameOnCollision it is copied under a new name, as any item on an existing name.
    if (same && !flag(FOF_RENAMEONCOLLISION)) {
        error = refuse(SHERR_ALREADY_EXISTS, source.path(), sameFile());
        return Collision::Stop;
    }
    if (flag(FOF_RENAMEONCOLLISION))
        return takeCollisionName(target, false, error) ? Collision::Go : Collision::Stop;
    if (S_ISDIR(existing.st_mode)) {
        error = fail(SHERR_ALREADY_EXISTS, source.path(),
                     QStringLiteral("A folder with that name already exists."));
        return Collision::Stop;
    }
    if (!flag(FOF_NOCONFIRMATION)) {
        const ShellUi::Answer a = mReport.ask(
            QStringLiteral("Confirm File Replace"),
            QStringLiteral("This folder already contains a file named '%1'.\n\nWould you "
                           "like to replace the existing file?")
                .arg(QFile::decodeName(target.name)));
        if (a == ShellUi::Answer::No) {
            mReport.skip();
            return Collision::Skip;
        }
        if (a == ShellUi::Answer::Cancel) {
            error = SHERR_CANCELLED;
            return Collision::Stop;
        }
    }
    // A read-only file is replaced like any other: the new file is renamed over it, so the
    // folder's permission decides, not the file's.
    return Collision::Go;
}

} // namespace platform::shell
