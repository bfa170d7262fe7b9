// The move of an item: renamed into place where it stays on its file system, else copied and
// removed; a folder onto a folder merges into it.
#include "platform/shell/Move.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::shell {

// RenameOnCollision renames any item that lands on an existing name, a folder included; without
// it a folder merges into the folder that is there.
int32_t Move::transfer(const Pair& pair) {
    return moveItem(pair.source, pair.target, true);
}

int32_t Move::moveItem(const Item& source, Item target, bool) {
    if (!tick(source))
        return SHERR_CANCELLED;
    struct stat st {};
    if (::fstatat(source.dir, source.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(codeFor(errno), source.path(), reasonFor(errno));
    struct stat existing {};
    const bool exists =
        ::fstatat(target.dir, target.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    const bool folder = S_ISDIR(st.st_mode);
    if (folder && exists && S_ISDIR(existing.st_mode) && !flag(FOF_RENAMEONCOLLISION)) {
        // Merge into the folder that is there already.
        UniqueFd in(openFolderAt(source.dir, source.name.constData()));
        UniqueFd out(openFolderAt(target.dir, target.name.constData()));
        if (!in.valid() || !out.valid())
            return fail(codeFor(errno), source.path(), reasonFor(errno));
        int error = 0;
        const QString sourcePath = source.path();
        const QString targetPath = target.path();
        for (const FolderEntry& e : listFolder(in.get(), error)) {
            const int32_t r = moveItem(Item{in.get(), e.name, sourcePath, e.type},
                                       Item{out.get(), e.name, targetPath}, false);
            if (r != 0 || mReport.cancelled())
                return r;
        }
        ::unlinkat(source.dir, source.name.constData(), AT_REMOVEDIR);
        return 0;
    }
    int32_t error = 0;
    if (!folder) {
        switch (resolveCollision(source, st, target, error)) {
        case Collision::Skip:
            return 0;
        case Collision::Stop:
            return error;
        case Collision::Go:
            break;
        }
    } else if (exists) {
        if (!flag(FOF_RENAMEONCOLLISION))
            return fail(SHERR_ALREADY_EXISTS, target.path(), reasonFor(EEXIST));
        if (!takeCollisionName(target, true, error))
            return error;
    }
    if (!folder && !trashReplaced(target, error))
        return error;
    if (::renameat(source.dir, source.name.constData(), target.dir, target.name.constData()) == 0) {
        mDone += 1;
        return 0;
    }
    if (errno != EXDEV)
        return fail(codeFor(errno), source.path(), reasonFor(errno));
    // Another file system: copy, then remove the source.
    // The question has been answered above.
    const uint16_t saved = mReport.flags();
    mReport.setFlags(saved | FOF_NOCONFIRMATION);
    const int32_t r = mAcross.copyTree(source, target, false);
    mReport.setFlags(saved);
    if (r != 0 || mReport.cancelled())
        return r;
    return removeTree(source);
}

} // namespace platform::shell
