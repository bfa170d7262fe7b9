// Delete: each item removed with everything in it, or moved to the trash when undo is allowed.
// Links are removed, never followed; every folder is emptied through its own descriptor.
#include "platform/shell/Engine.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform::shell {

int32_t Engine::runDelete(const QStringList& from) {
    std::vector<Location> items;
    int32_t error = 0;
    for (const QString& entry : from) {
        bool wildcard = false;
        if (!expand(entry, Access::Write, items, wildcard, error))
            return error;
    }
    beginProgress();
    for (const Location& item : items)
        mTotal += measure(item.dir(), item.name, item.type);
    for (const Location& item : items) {
        const Entry e{item.dir(), item.name, item.folderPath, item.type};
        if (!flag(FOF_NOCONFIRMATION)) {
            struct stat st {};
            const bool folder =
                ::fstatat(e.dir, e.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(st.st_mode);
            const QString where = flag(FOF_ALLOWUNDO) ? QStringLiteral("move '%1' to the Trash?")
                                                      : QStringLiteral("permanently delete '%1'?");
            const ShellUi::Answer a = ask(folder ? QStringLiteral("Confirm Folder Delete")
                                                 : QStringLiteral("Confirm File Delete"),
                                          QStringLiteral("Are you sure you want to ") +
                                              where.arg(QFile::decodeName(e.name)));
            if (a == ShellUi::Answer::No) {
                mSkipped = true;
                continue;
            }
            if (a == ShellUi::Answer::Cancel)
                return SHERR_CANCELLED;
        }
        int32_t r = 0;
        if (flag(FOF_ALLOWUNDO)) {
            if (!tick(e))
                return SHERR_CANCELLED;
            QString why;
            if (!moveToTrash(e, why))
                r = fail(SHERR_ACCESS_DENIED, e.path(),
                         QStringLiteral("It could not be moved to the Trash. ") + why);
        } else {
            r = removeTree(e);
        }
        if (r != 0 || mCancelled)
            return r;
    }
    tick(QString(), true);
    return 0;
}

int32_t Engine::removeTree(const Entry& item) {
    // What the listing says is no folder is removed as itself at once (unlinkat never follows
    // a link and never removes a folder); a folder found there after all is emptied first.
    if (item.type != DT_DIR && item.type != DT_UNKNOWN) {
        if (!tick(item))
            return SHERR_CANCELLED;
        if (::unlinkat(item.dir, item.name.constData(), 0) == 0) {
            mDone += 1;
            return 0;
        }
        if (errno != EISDIR)
            return fail(SHERR_ACCESS_DENIED, item.path(), reasonFor(errno ? errno : EACCES));
    }
    struct stat st {};
    if (::fstatat(item.dir, item.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(SHERR_ACCESS_DENIED, item.path(), reasonFor(errno));
    if (S_ISDIR(st.st_mode)) {
        UniqueFd folder(openFolderAt(item.dir, item.name.constData()));
        if (folder.valid()) {
            // The folder is emptied through this descriptor: a link put in its place by name
            // meanwhile leads nowhere.
            if (!tick(item))
                return SHERR_CANCELLED;
            int error = 0;
            const std::vector<FolderEntry> names = listFolder(folder.get(), error);
            if (error != 0)
                return fail(SHERR_ACCESS_DENIED, item.path(), reasonFor(error));
            const QString path = item.path();
            for (const FolderEntry& e : names) {
                const int32_t r = removeTree(Entry{folder.get(), e.name, path, e.type});
                if (r != 0 || mCancelled)
                    return r;
            }
            if (::unlinkat(item.dir, item.name.constData(), AT_REMOVEDIR) != 0)
                return fail(SHERR_ACCESS_DENIED, path, reasonFor(errno ? errno : EACCES));
            mDone += 1;
            return 0;
        }
        // Anything but a folder there now (a link put in its place) is removed as itself.
        if (errno != ELOOP && errno != ENOTDIR)
            return fail(SHERR_ACCESS_DENIED, item.path(), reasonFor(errno));
    }
    if (!tick(item))
        return SHERR_CANCELLED;
    if (::unlinkat(item.dir, item.name.constData(), 0) != 0)
        return fail(SHERR_ACCESS_DENIED, item.path(), reasonFor(errno ? errno : EACCES));
    mDone += 1;
    return 0;
}

} // namespace platform::shell
