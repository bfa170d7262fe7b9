// What the sources of a copy or a move hold, added up in one walk for the progress bar and the
// room a copy needs; each folder's listing is handed to the operation, which may keep it.
#include "platform/shell/Pairs.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>

namespace platform::shell {

bool PairedOperation::measure(const Item& item, const Item* lands, Extent& sum, int32_t& error) {
    FolderChain chain(item.dir, item.folder);
    std::vector<WalkLevel> levels;
    // Where the item lands, followed down as far as its folders are there: `landed` of the
    // source's levels have their counterpart open in `target`.
    FolderChain target(lands ? lands->dir : -1, QString());
    std::size_t landed = 0;
    const auto add = [&](qint64 progress, qint64 disk) {
        sum.progress = addCapped(sum.progress, progress);
        sum.disk = addCapped(sum.disk, disk);
    };
    // The name `name` has where it lands, and the folder it lands in, when that is there.
    const auto landing = [&](const QByteArray& name, QByteArray& there) {
        if (!lands || landed != levels.size())
            return -1;
        there = levels.empty() ? lands->name : name;
        return target.current();
    };
    // A file of `disk` bytes that replaces a file of its own alone (a file another name also
    // holds gives nothing back) gives back the smaller of the two when it is renamed over it.
    const auto replaces = [&](const QByteArray& name, qint64 disk) {
        QByteArray there;
        const int folder = landing(name, there);
        struct stat old {};
        if (folder < 0 || ::fstatat(folder, there.constData(), &old, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(old.st_mode) || old.st_nlink != 1)
            return;
        const qint64 back = std::min(disk, sizeOnDisk(old.st_size, old.st_blocks));
        sum.replaced = addCapped(sum.replaced, back);
        sum.largestReplaced = std::max(sum.largestReplaced, back);
    };
    // Adds `name` of the open folder `dir`; enters it when it is a folder. False when its path
    // is too long.
    const auto visit = [&](int dir, const QByteArray& name, unsigned char type) {
        if (chain.pathLengthOf(name) > kLongestPath)
            return false;
        if (type != DT_DIR && type != DT_REG && type != DT_UNKNOWN) {
            add(1, 0);
            return true;
        }
        if (type != DT_DIR) {
            struct stat st {};
            if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                add(1, 0);
                return true;
            }
            if (S_ISREG(st.st_mode)) {
                const qint64 disk = sizeOnDisk(st.st_size, st.st_blocks);
                add(qMax<qint64>(1, st.st_size), disk);
                replaces(name, disk);
                return true;
            }
            if (!S_ISDIR(st.st_mode)) {
                add(1, 0);
                return true;
            }
        }
        add(1, 0);
        UniqueFd folder(openFolderAt(dir, name.constData()));
        if (!folder.valid())
            return true;
        QByteArray there;
        if (const int in = landing(name, there); in >= 0) {
            UniqueFd counterpart(openFolderAt(in, there.constData()));
            if (counterpart.valid()) {
                target.enter(std::move(counterpart), there);
                ++landed;
            }
        }
        int listError = 0;
        std::vector<FolderEntry> names = listFolder(folder.get(), listError, ListOrder::Disk);
        struct stat st {};
        if (listError == 0 && ::fstat(folder.get(), &st) == 0)
            measured(st, names);
        chain.enter(std::move(folder), name);
        levels.push_back({std::move(names)});
        return true;
    };
    bool fits = visit(item.dir, item.name, item.type);
    while (fits && !levels.empty()) {
        WalkLevel& level = levels.back();
        const int dir = chain.current();
        if (level.next == level.names.size() || dir < 0) {
            if (landed == levels.size()) {
                target.leave();
                --landed;
            }
            levels.pop_back();
            chain.leave();
            continue;
        }
        const FolderEntry e = level.names[level.next++];
        fits = visit(dir, e.name, e.type);
        poll(); // the windows go on answering while a large pack is measured
    }
    if (!fits)
        error = fail(SHERR_PATH_TOO_DEEP, item.path(), tooDeepReason());
    return fits;
}

} // namespace platform::shell
