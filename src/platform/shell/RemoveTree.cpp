// An item removed with everything in it, for the delete, for a move that copied across file
// systems, and for what a killed copy left behind. Links are removed, never followed; every
// folder is emptied through its own descriptor.
#include "platform/shell/Operation.h"

#include "platform/shell/Walk.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform::shell {

// One walk down the tree, each folder listed once and removed when it is empty. What the listing
// says is no folder is removed as itself at once (unlinkat never follows a link and never removes
// a folder); anything else is opened as a folder without following a link, so a link is removed
// as itself, and a folder is emptied through the descriptor it was opened as: a link put in its
// place by name meanwhile leads nowhere. A `quiet` removal (a left-over of a killed copy) shows
// nothing, counts nothing for the progress and is not cancelled: it ends at the first failure.
int32_t Operation::removeTree(const Item& item, bool quiet) {
    FolderChain chain(item.dir, item.folder);
    std::vector<WalkLevel> levels;
    const auto failed = [&](const QString& path, int e) {
        if (quiet)
            return int32_t(SHERR_ACCESS_DENIED);
        return fail(SHERR_ACCESS_DENIED, path,
                    e == ESTALE ? replacedReason() : reasonFor(e ? e : EACCES));
    };
    const auto tick = [&](const Item& e) { return quiet || this->tick(e); };
    const auto done = [&]() { mDone += quiet ? 0 : 1; };
    // Removes `name` of the open folder `dir`, or enters it when it is a folder.
    const auto visit = [&](int dir, const QByteArray& name, unsigned char type) -> int32_t {
        const Item e{dir, name, chain.path(), type};
        if (type != DT_DIR && type != DT_UNKNOWN) {
            if (!tick(e))
                return SHERR_CANCELLED;
            if (::unlinkat(dir, name.constData(), 0) == 0) {
                done();
                return 0;
            }
            if (errno != EISDIR)
                return failed(e.path(), errno);
        }
        UniqueFd folder(openFolderAt(dir, name.constData()));
        if (!folder.valid()) {
            // Anything but a folder there now (a link put in its place) is removed as itself.
            if (errno != ELOOP && errno != ENOTDIR)
                return failed(e.path(), errno);
            if (!tick(e))
                return SHERR_CANCELLED;
            if (::unlinkat(dir, name.constData(), 0) != 0)
                return failed(e.path(), errno);
            done();
            return 0;
        }
        if (!tick(e))
            return SHERR_CANCELLED;
        if (chain.pathLengthOf(name) > kLongestPath)
            return quiet ? SHERR_PATH_TOO_DEEP
                         : fail(SHERR_PATH_TOO_DEEP, item.path(), tooDeepReason());
        int error = 0;
        std::vector<FolderEntry> names = listFolder(folder.get(), error, ListOrder::Disk);
        if (error != 0)
            return failed(e.path(), error);
        if (!quiet)
            mTotal = addCapped(mTotal, static_cast<qint64>(names.size()));
        chain.enter(std::move(folder), name);
        levels.push_back({std::move(names)});
        return 0;
    };

    int32_t r = visit(item.dir, item.name, item.type);
    while (r == 0 && (quiet || !mReport.cancelled()) && !levels.empty()) {
        WalkLevel& level = levels.back();
        if (level.next < level.names.size()) {
            const FolderEntry e = level.names[level.next++];
            const int dir = chain.current();
            r = dir < 0 ? failed(chain.path(), errno) : visit(dir, e.name, e.type);
            continue;
        }
        // The folder is empty: removed from the folder that holds it.
        const QByteArray name = chain.currentName();
        const QString path = chain.path();
        chain.leave();
        levels.pop_back();
        const int dir = chain.current();
        if (dir < 0)
            r = failed(path, errno);
        else if (::unlinkat(dir, name.constData(), AT_REMOVEDIR) != 0)
            r = failed(path, errno);
        else
            done();
    }
    return r;
}

} // namespace platform::shell
