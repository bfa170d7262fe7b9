// A folder that a copy makes (the usual first install): made under a partial name beside its
// place and locked while the copy fills it, its files written at their own names (nothing inside
// stands under a final name yet), then renamed into place whole. A killed copy leaves only the
// partial folder, which the next copy into the same folder removes once no copy holds its lock.
#include "platform/shell/Copy.h"

#include "platform/shell/PartialFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform::shell {

bool Copy::makeFreshFolder(const Item& at, const std::vector<Item>& sources, UniqueFd& folder) {
    removeStalePartialsOnce(at);
    const QByteArray partial = freePartialName(at.dir);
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
    for (const FreshFolder& f : folders) {
        const int e =
            renameNoReplace(f.at.dir, f.partial.constData(), f.at.dir, f.at.name.constData());
        if (e == 0)
            continue;
        // Something was made under the name meanwhile: the partial folder goes, and a copy that
        // went through is made again into what stands there, file by file as into any folder
        // that exists.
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
