// The copy's part of the pairing: each pair copied, the listings its measure reads kept for its
// walk, the room it needs checked, and a folder it makes filled under a partial name.
#include "platform/shell/Copy.h"

#include "platform/shell/FreeSpace.h"

#include <QLocale>
#include <cerrno>
#include <fcntl.h>

namespace platform::shell {

namespace {
// Names a copy's measure keeps for the walk at most; past them the walk lists the folders itself.
constexpr std::size_t kKeptNames = 1 << 20;
} // namespace

Copy::Copy(Work& work) : PairedOperation(work) {
    const FileOperationScope* scope = mGate.scope();
    if (scope && scope->entryInstall().set)
        mAccount = scope->entryInstall().account;
}

int32_t Copy::transfer(const Pair& pair) {
    mFresh = pair.fresh;
    if (mAccount) {
        accountFolderOf(pair.target);
        // A first install's record holds all there is beneath the entry's folder. Should a folder
        // have been made under its name since the install looked, the copy fills that one, and
        // what else it holds only a walk can tell.
        const FileOperationScope* scope = mGate.scope();
        if (!pair.fresh && scope && scope->entryInstall().allOrNothing)
            accountLost();
    }
    return copyTree(pair.source, pair.target, true);
}

// Every pair of the install lands in the entry's folder: one folder, held by the pairs, whose
// identity the record checks against the folder that stands under the entry's name afterwards.
void Copy::accountFolderOf(const Item& target) {
    if (target.dir == mAccountFolder)
        return;
    mAccountFolder = target.dir;
    struct stat st {};
    if (::fstat(target.dir, &st) != 0) {
        accountLost();
        return;
    }
    if (!mAccount->placed) {
        mAccount->placed = true;
        mAccount->device = st.st_dev;
        mAccount->inode = st.st_ino;
    } else if (mAccount->device != st.st_dev || mAccount->inode != st.st_ino) {
        accountLost();
    }
}

void Copy::measured(const struct stat& folder, const std::vector<FolderEntry>& names) {
    if (mMeasuredNames + names.size() > kKeptNames)
        return;
    mMeasuredNames += names.size();
    mMeasured.push_back({folder.st_dev, folder.st_ino, names});
}

// The files of a copy need their size on disk at `dest`'s file system. Files that the copy
// replaces are counted in full: each new file is written beside the one it replaces.
bool Copy::roomFor(const Item& dest, qint64 need, int32_t& error) {
    const qint64 free = freeSpaceAt(dest.dir);
    if (free < 0 || need <= free)
        return true;
    const QLocale c = QLocale::c();
    error = fail(SHERR_DISK_FULL, dest.path(),
                 QStringLiteral("There is not enough space on the disk. The copy needs %1, and "
                                "%2 is free.")
                     .arg(c.formattedDataSize(need, 1), c.formattedDataSize(free, 1)));
    return false;
}

bool Copy::openTargetFolder(const Item& dest, const std::vector<Item>& sources, UniqueFd& folder,
                            bool& fresh, int32_t& error) {
    // A copy that makes its folder fills it under a partial name, so that no folder stands under
    // the name with part of what the copy puts in it.
    folder.reset(openFolderAt(dest.dir, dest.name.constData()));
    if (!folder.valid() && errno == ENOENT) {
        if (!mReport.confirmMakeDir(dest.path(), error))
            return false;
        fresh = makeFreshFolder(dest, sources, folder);
    }
    return folder.valid() || openFolder(dest, true, folder, error);
}

std::vector<FolderEntry> Copy::listing(int folder, int& error) {
    if (mMeasuredNext < mMeasured.size()) {
        Measured& kept = mMeasured[mMeasuredNext];
        struct stat st {};
        if (::fstat(folder, &st) == 0 && st.st_dev == kept.dev && st.st_ino == kept.ino) {
            ++mMeasuredNext;
            error = 0;
            return std::move(kept.names);
        }
    }
    return listFolder(folder, error, ListOrder::Disk);
}

} // namespace platform::shell
