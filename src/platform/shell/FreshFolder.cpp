// A folder that a copy makes (the usual first install): made under a partial name beside its
// place and locked while the copy fills it, its files written at their own names (nothing inside
// stands under a final name yet), then renamed into place whole. A killed copy leaves only the
// partial folder, which the next copy into the same folder removes once no copy holds its lock.
#include "platform/shell/Copy.h"

#include "platform/shell/FileOperationScope.h"
#include "platform/shell/PartialFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::shell {

bool Copy::makeFreshFolder(const Item& at, const std::vector<Item>& sources, UniqueFd& folder) {
    // The program's own install removes only its entry's partial folder, the one its record
    // names; every other copy clears the folder of the partials nobody holds.
    const FileOperationScope* scope = mGate.scope();
    const EntryInstall* own = scope && scope->entryInstall().set ? &scope->entryInstall() : nullptr;
    QByteArray partial;
    if (own) {
        if (!own->ownPartial.isEmpty())
            removeUnheldPartialFolder(at.dir, own->ownPartial,
                                      [this, &at](int dir, const QByteArray& name) {
                                          removeTree(Item{dir, name, at.folder}, true);
                                      });
        struct stat st {};
        if (!own->freshPartial.isEmpty() && isPartialName(own->freshPartial) &&
            ::fstatat(at.dir, own->freshPartial.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT)
            partial = own->freshPartial;
    } else {
        removeStalePartialsOnce(at);
    }
    if (partial.isEmpty())
        partial = freePartialName(at.dir);
    if (partial.isEmpty() || ::mkdirat(at.dir, partial.constData(), 0777) != 0)
        return false;
    folder.reset(openFolderAt(at.dir, partial.constData()));
    if (!folder.valid()) {
        ::unlinkat(at.dir, partial.constData(), AT_REMOVEDIR);
        return false;
    }
    // Held until the descriptor closes (a file system without locks: a later copy leaves it be).
    ::flock(folder.get(), LOCK_EX | LOCK_NB);
    mFreshFolders.push_back({at, partial, sources});
    return true;
}

int32_t Copy::finishFreshFolders(int32_t r) {
    mFresh = false;
    const std::vector<FreshFolder> folders = std::exchange(mFreshFolders, {});
    const FileOperationScope* scope = mGate.scope();
    const bool allOrNothing =
        scope && scope->entryInstall().set && scope->entryInstall().allOrNothing;
    for (const FreshFolder& f : folders) {
        // An install that did not complete takes back what it copied: the folder never stands
        // under the entry's name with part of the pack.
        if (allOrNothing && (r != 0 || mReport.cancelled())) {
            removeTree(f.at.named(f.partial), true);
            continue;
        }
        const int e =
            renameNoReplace(f.at.dir, f.partial.constData(), f.at.dir, f.at.name.constData());
        if (e == 0)
            continue;
        // Something was made under the name meanwhile: the partial folder goes, and a copy that
        // went through is made again into what stands there, file by file as into any folder
        // that exists (what else that folder holds, its account cannot tell).
        accountLost();
        removeTree(f.at.named(f.partial), true);
        if (r != 0 || mReport.cancelled())
            continue;
        if (e != EEXIST && e != ENOTEMPTY) {
            r = fail(codeFor(e), f.at.path(), reasonFor(e));
            continue;
        }
        auto folder = std::make_shared<UniqueFd>();
        if (!openFolder(f.at, false, *folder, r))
            continue;
        for (const Item& s : f.sources) {
            r = copyTree(s, Item::in(folder, s.name, f.at.path()), true);
            if (r != 0 || mReport.cancelled())
                break;
        }
    }
    return r;
}

} // namespace platform::shell
