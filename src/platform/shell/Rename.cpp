// Rename: each item of the list gets the name of the same place in the destination list, beside
// it (a plain name) or at the path given.
#include "platform/shell/Rename.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>

namespace platform::shell {

// Items are renamed one by one in list order, and the first failure or cancel ends the run:
// renames already made stay, and later entries are not touched. Each source is looked up just
// before its own rename, so an entry sees what the earlier ones did.
int32_t Rename::run(const QStringList& from, const QStringList& to) {
    if (to.size() != from.size())
        return fail(SHERR_INVALID_PARAMETER, from.front(),
                    QStringLiteral("The number of new names does not match."));
    mReport.beginProgress();
    mTotal = from.size();
    for (qsizetype k = 0; k < from.size(); ++k) {
        if (!tick(from[k]))
            return SHERR_CANCELLED;
        int32_t error = 0;
        if (refusedText(from[k], false, error) || refusedText(to[k], false, error))
            return error;
        Item source;
        if (!locate(from[k], Access::Write, false, source, error))
            return error;
        struct stat st {};
        // The link itself is looked at, not what it points to, so a dangling link can be renamed
        // too.
        if (::fstatat(source.dir, source.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(SHERR_FILE_NOT_FOUND, from[k], reasonFor(ENOENT));
        const QString& newName = to[k];
        Item target;
        if (!newName.contains(QLatin1Char('\\')) && !newName.contains(QLatin1Char('/'))) {
            if (newName.isEmpty() || newName == QLatin1String(".") ||
                newName == QLatin1String(".."))
                return fail(SHERR_INVALID_PARAMETER, from[k],
                            QStringLiteral("\"%1\" is not a name.").arg(newName));
            target = source.named(QFile::encodeName(newName));
        } else if (!locate(newName, Access::Write, false, target, error)) {
            return error;
        }
        struct stat existing {};
        const bool exists =
            ::fstatat(target.dir, target.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
        // The same device and inode mean that the target is the item itself, as when "readme"
        // becomes "README" on a file system that ignores case; that is no collision.
        const bool sameItem =
            exists && existing.st_dev == st.st_dev && existing.st_ino == st.st_ino;
        // This must come before the rename, since renameat silently replaces an existing file.
        // With the flag only the name changes, and the target folder stays.
        if (exists && !sameItem) {
            if (!flag(FOF_RENAMEONCOLLISION))
                return fail(SHERR_ALREADY_EXISTS, source.path(), reasonFor(EEXIST));
            int e = 0;
            target.name = collisionName(target.dir, target.name, S_ISDIR(existing.st_mode), e);
            if (target.name.isEmpty())
                return fail(codeFor(e), source.path(),
                            QStringLiteral("No new name can be given to it. ") + reasonFor(e));
        }
        // Nothing is copied here: a target on another file system fails with EXDEV, which codeFor
        // turns into SHERR_GENERAL.
        if (::renameat(source.dir, source.name.constData(), target.dir, target.name.constData()) !=
            0)
            return fail(codeFor(errno), source.path(), reasonFor(errno));
        mDone += 1;
    }
    tick(QString(), true);
    return 0;
}

} // namespace platform::shell
