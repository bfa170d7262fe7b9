#pragma once
// The copy (FO_COPY), and the copy of an item that a move makes across file systems. Everything
// that only a copy uses is its own: the listings its measure kept for the walk, the folders it
// cleared of stale partial files, the folders it made under partial names, its buffer and whether
// the kernel copies between these file systems. Its files:
//   Copy.cpp        its part of the pairing: the listings kept, the room, the folder it makes
//   CopyTree.cpp    the copy of an item, a folder with everything in it, in one walk; links
//   Transfer.cpp    the copy of one file
//   FreshFolder.cpp a folder the copy makes, filled under a partial name and renamed into place

#include "platform/shell/Descriptor.h"
#include "platform/shell/FileOperationScope.h"
#include "platform/shell/Pairs.h"

#include <set>

namespace platform::shell {

// Reasons the copy gives for a source it cannot take: the cause where the system names one the
// user can act on (access denied, too many open files), else that it cannot be read.
const QString& cannotRead();
QString readFailure(int error);
QString notRegular(const struct stat& st);

class Copy final : public PairedOperation {
public:
    explicit Copy(Work& work);

    // CopyTree.cpp. Copies `source` to `target`, everything in a folder included, in one walk.
    int32_t copyTree(const Item& source, const Item& target, bool topLevel);

private:
    int32_t transfer(const Pair& pair) override;
    int32_t finish(int32_t result) override { return finishFreshFolders(result); }
    Access sourceAccess() const override { return Access::Read; }
    void measured(const struct stat& folder, const std::vector<FolderEntry>& names) override;
    bool roomFor(const Item& dest, qint64 need, int32_t& error) override;
    bool openTargetFolder(const Item& dest, const std::vector<Item>& sources, UniqueFd& folder,
                          bool& fresh, int32_t& error) override;

    // CopyTree.cpp
    // One item of the walk; a folder is made and entered (its items come next).
    int32_t copyItem(const Item& source, Item target, bool topLevel);
    int32_t copyFolder(const Item& source, Item target, bool topLevel);
    int32_t copyLink(const Item& source, const struct stat& st, Item target);
    // The names in the open folder `folder`: the listing the measure kept for it, else read now.
    std::vector<FolderEntry> listing(int folder, int& error);

    // Transfer.cpp
    int32_t copyFile(const Item& source, const Item& target);
    int32_t copyData(int in, int out, const struct stat& st, const Item& source,
                     const Item& target);
    int32_t copyRange(int in, int out, qint64 offset, qint64 length, qint64& copied,
                      const Item& source, const Item& target);
    // Partial files left in the target's folder by a copy that ended without finishing are
    // removed before the first file is written there.
    void removeStalePartialsOnce(const Item& target);

    // Copy.cpp. The account the scope asks for (FileOperationScope.h): each pair's target folder
    // noted as where its items lie; an item made (`name` in the walk's current target folder);
    // an item the account cannot tell.
    void accountFolderOf(const Item& target);
    void accountItem(const QByteArray& name, CopyAccount::Kind kind, qint64 size, qint64 mtimeNs);
    void accountLost() {
        if (mAccount)
            mAccount->whole = false;
    }

    // FreshFolder.cpp. The folder `at`, missing, made for a copy of `sources` into it: under a
    // partial name beside it, locked, opened into `folder`; false when it cannot be made so.
    bool makeFreshFolder(const Item& at, const std::vector<Item>& sources, UniqueFd& folder);
    // Every folder made so renamed into place, whatever the copy's result `r` (what it copied
    // is there); the copy's result, or the error of the folders' own end.
    int32_t finishFreshFolders(int32_t r);

    struct CopyWalk;
    CopyWalk* mCopyWalk = nullptr; // the copy's walk under way
    // The listings the measure kept for the copy, in the order the copy enters the folders.
    struct Measured {
        dev_t dev;
        ino_t ino;
        std::vector<FolderEntry> names;
    };
    std::vector<Measured> mMeasured;
    std::size_t mMeasuredNext = 0;
    std::size_t mMeasuredNames = 0;
    bool mKernelCopy = true;                  // copy_file_range works between these file systems
    std::vector<char> mBuffer;                // for the copy where it does not
    std::set<std::pair<dev_t, ino_t>> mSwept; // folders cleared of stale partial files
    int mSweptDir = -1;                       // the last of them, as the walk held it
    QString mSweptFolder;
    // The folders the copy made under partial names, still to be renamed into place.
    struct FreshFolder {
        Item at; // the folder's place and final name
        QByteArray partial;
        std::vector<Item> sources;
    };
    std::vector<FreshFolder> mFreshFolders;
    bool mFresh = false;             // the copy under way writes into such a folder
    CopyAccount* mAccount = nullptr; // what the copy made, for the scope's install
    int mAccountFolder = -1;         // the last pair's target folder noted in it
};

} // namespace platform::shell
