// The copy of an item: a file, a link as a link, or a folder with everything in it, in one walk
// that holds both folders open (FolderChain), so whatever replaces them by name meanwhile, the
// copy reads from and writes into the folders it entered.
#include "platform/shell/Copy.h"

#include "platform/shell/PartialFile.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform::shell {

// The walk: each folder made and entered by copyFolder, its items copied in turn, then left.
struct Copy::CopyWalk {
    FolderChain source;
    FolderChain target;
    std::vector<WalkLevel> levels;
    // For the account: the target folder's path beneath the pair's ("" or ending in "/"), and
    // where it ended before each folder the walk went into.
    QByteArray at;
    std::vector<qsizetype> atEnds;
};

void Copy::accountItem(const QByteArray& name, CopyAccount::Kind kind, qint64 size,
                       qint64 mtimeNs) {
    if (!mAccount)
        return;
    if (!mCopyWalk) {
        accountLost();
        return;
    }
    mAccount->items.push_back({mCopyWalk->at + name, kind, size, mtimeNs});
}

int32_t Copy::copyTree(const Item& source, const Item& target, bool topLevel) {
    CopyWalk walk{
        FolderChain(source.dir, source.folder), FolderChain(target.dir, target.folder), {}, {}, {}};
    CopyWalk* const outer = std::exchange(mCopyWalk, &walk);
    int32_t r = copyItem(source, target, topLevel);
    while (r == 0 && !mReport.cancelled() && !walk.levels.empty()) {
        WalkLevel& level = walk.levels.back();
        if (level.next == level.names.size()) {
            walk.levels.pop_back();
            walk.source.leave();
            walk.target.leave();
            if (mAccount) {
                walk.at.truncate(walk.atEnds.back());
                walk.atEnds.pop_back();
            }
            continue;
        }
        const FolderEntry e = level.names[level.next++];
        const int in = walk.source.current();
        if (in < 0) {
            r = fail(SHERR_ACCESS_DENIED, walk.source.path(),
                     errno == ESTALE ? replacedReason() : readFailure(errno));
            break;
        }
        const int out = walk.target.current();
        if (out < 0) {
            const int why = errno;
            r = fail(codeFor(why), walk.target.path(),
                     why == ESTALE ? replacedReason() : reasonFor(why));
            break;
        }
        r = copyItem(Item{in, e.name, walk.source.path(), e.type},
                     Item{out, e.name, walk.target.path()}, false);
    }
    mCopyWalk = outer;
    return r;
}

int32_t Copy::copyItem(const Item& source, Item target, bool topLevel) {
    // The listing says what most items are; a regular file is checked where it is opened, a
    // folder where it is opened as one.
    if (source.type == DT_REG)
        return tick(source) ? copyFile(source, target) : SHERR_CANCELLED;
    if (source.type == DT_DIR)
        return copyFolder(source, std::move(target), topLevel);
    struct stat st {};
    if (::fstatat(source.dir, source.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(SHERR_ACCESS_DENIED, source.path(), cannotRead());
    if (S_ISDIR(st.st_mode))
        return copyFolder(source, std::move(target), topLevel);
    if (!tick(source))
        return SHERR_CANCELLED;
    if (S_ISLNK(st.st_mode))
        return copyLink(source, st, std::move(target));
    if (S_ISREG(st.st_mode))
        return copyFile(source, target);
    // A named pipe, socket or device is never opened: reading one could wait for ever.
    return refuse(SHERR_ACCESS_DENIED, source.path(), notRegular(st));
}

int32_t Copy::copyFolder(const Item& source, Item target, bool topLevel) {
    if (!mCopyWalk)
        return copyTree(source, target, topLevel);
    struct stat existing {};
    bool exists =
        ::fstatat(target.dir, target.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    // An item copied onto an existing name gets a new name with RenameOnCollision, a folder as
    // a file (as a move does); without it a folder merges into the folder that is there.
    if (exists && (!S_ISDIR(existing.st_mode) || (topLevel && flag(FOF_RENAMEONCOLLISION)))) {
        if (!flag(FOF_RENAMEONCOLLISION))
            return fail(SHERR_ALREADY_EXISTS, target.path(), reasonFor(EEXIST));
        if (int32_t error = 0; !takeCollisionName(target, true, error))
            return error;
        accountLost(); // not where its source's name puts it
        exists = false;
    }
    if (mCopyWalk->target.pathLengthOf(target.name) > kLongestPath ||
        mCopyWalk->source.pathLengthOf(source.name) > kLongestPath)
        return fail(SHERR_PATH_TOO_DEEP, source.path(), tooDeepReason());
    if (!exists && ::mkdirat(target.dir, target.name.constData(), 0777) != 0)
        return fail(codeFor(errno ? errno : EACCES), target.path(),
                    QStringLiteral("The folder could not be created. ") + reasonFor(EACCES));
    mDone += 1;
    // Both folders are held open from here on: whatever replaces them by name meanwhile, the
    // copy reads from and writes into these two.
    UniqueFd in(openFolderAt(source.dir, source.name.constData()));
    if (!in.valid())
        return fail(SHERR_ACCESS_DENIED, source.path(), readFailure(errno));
    UniqueFd out(openFolderAt(target.dir, target.name.constData()));
    if (!out.valid()) {
        const int e = errno;
        return e == ELOOP ? refuse(SHERR_ACCESS_DENIED, target.path(), linkRefusal())
                          : fail(codeFor(e), target.path(), reasonFor(e));
    }
    if (!tick(source))
        return SHERR_CANCELLED;
    int error = 0;
    std::vector<FolderEntry> names = listing(in.get(), error);
    if (error != 0)
        return fail(SHERR_ACCESS_DENIED, source.path(), readFailure(error));
    mCopyWalk->source.enter(std::move(in), source.name);
    mCopyWalk->target.enter(std::move(out), target.name);
    mCopyWalk->levels.push_back({std::move(names)});
    if (mAccount) {
        accountItem(target.name, CopyAccount::Kind::Folder, 0, 0);
        mCopyWalk->atEnds.push_back(mCopyWalk->at.size());
        mCopyWalk->at += target.name + '/';
    }
    return 0;
}

// A symbolic link is copied as a link, never followed.
int32_t Copy::copyLink(const Item& source, const struct stat& st, Item target) {
    int32_t error = 0;
    const QByteArray wanted = target.name;
    switch (resolveCollision(source, st, target, error)) {
    case Collision::Skip:
        mDone += 1;
        return 0;
    case Collision::Stop:
        return error;
    case Collision::Go:
        break;
    }
    if (target.name != wanted)
        accountLost();
    // The link's own text, relative or not, as it is written.
    QByteArray text(4096, '\0');
    const ssize_t n = ::readlinkat(source.dir, source.name.constData(), text.data(),
                                   static_cast<std::size_t>(text.size()));
    if (n < 0)
        return fail(codeFor(errno), source.path(), reasonFor(errno));
    text.truncate(n);
    if (!trashReplaced(target, error))
        return error;
    // Made under a partial name and renamed into place, as a file is.
    if (!mFresh)
        removeStalePartialsOnce(target);
    if (const int32_t r = linkIntoPlace(text, target))
        return r;
    if (mAccount) {
        struct stat made {};
        if (::fstatat(target.dir, target.name.constData(), &made, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(made.st_mode))
            accountItem(target.name, CopyAccount::Kind::Link, made.st_size, mtimeNsOf(made));
        else
            accountLost();
    }
    mDone += 1;
    return 0;
}

} // namespace platform::shell
