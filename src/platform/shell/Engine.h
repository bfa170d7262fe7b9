#pragma once
// The engine behind SHFileOperationA: one object per call. What the user is told (errors,
// progress, questions) is the Reporter's; the items are placed by the Gate. The operations live
// in files of one job each:
//   Engine.cpp     the run, and the trash as the operations reach it
//   Items.cpp      the list's entries placed (wildcards expanded) and measured for progress
//   Pairs.cpp      copy and move: each source paired with its target, the room checked
//   FreshFolder.cpp a folder a copy makes, filled under a partial name and renamed into place
//   Collisions.cpp an item landing on an existing name: the question, new names, onto itself
//   CopyTree.cpp   the copy of an item, a folder with everything in it, in one walk; links
//   Transfer.cpp   the copy of one file
//   Move.cpp       the move of an item
//   Delete.cpp     the delete, to the trash or removed in one walk
//   Rename.cpp     the rename

#include "platform/ShellFileOperation.h"
#include "platform/shell/Containment.h"
#include "platform/shell/Item.h"
#include "platform/shell/Reporter.h"
#include "platform/shell/Walk.h"

#include <QString>
#include <QStringList>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace platform::shell {

// Reasons the copy gives for a source it cannot take.
const QString& cannotRead();
QString notRegular(const struct stat& st);

class Engine {
public:
    explicit Engine(SHFILEOPSTRUCTA* op);
    int32_t run();

    // The error window for an operation refused as a whole before it starts.
    static int32_t refuse(const SHFILEOPSTRUCTA& op, const QString& item, const QString& reason);

private:
    struct Pair {
        Item source;
        Item target;
        bool fresh = false; // the target lies in a folder the copy made (FreshFolder.cpp)
    };
    enum class Collision { Go, Skip, Stop };

    bool flag(uint16_t f) const { return mReport.flag(f); }
    int32_t fail(int32_t code, const QString& item, const QString& reason) const {
        return mReport.fail(code, item, reason);
    }
    bool tick(const QString& item, bool force = false) { return mReport.tick(item, force); }
    bool tick(const Item& item) { return mReport.tick(item); }
    static QString reasonFor(int error) { return Reporter::reasonFor(error); }
    static int32_t codeFor(int error) { return Reporter::codeFor(error); }
    static const QString& linkRefusal();
    static const QString& sameFile();

    // Engine.cpp. Moves the item to the desktop trash (Trash.h); false with `why` said when it
    // cannot.
    static bool moveToTrash(const Item& item, QString& why);
    // With undo allowed, the file that `target` would replace goes to the trash first; false
    // (the error shown) when it cannot.
    bool trashReplaced(const Item& target, int32_t& error);

    // Items.cpp. Where an entry of the list lies; `error` holds the shown error when it does not.
    bool locate(const QString& entry, Access access, bool createFolders, Item& out, int32_t& error);
    // The items an entry names: the item itself, or the matches of a wildcard pattern.
    bool expand(const QString& entry, Access access, std::vector<Item>& out, bool& wildcard,
                int32_t& error);
    bool refusedText(const QString& entry, bool patternAllowed, int32_t& error);
    // Adds up what `item` holds, everything beneath it included; false (the error shown) when
    // its folders are nested too deep. A copy keeps the listings for its walk.
    bool measure(const Item& item, Extent& sum, int32_t& error);
    // The names in the open folder `folder`: the listing the measure kept for it, else read now.
    std::vector<FolderEntry> listing(int folder, int& error);

    // Pairs.cpp
    int32_t runTransfer(const QStringList& from, const QStringList& to);
    // Each entry of `from` with the entry of `to` at the same place (FOF_MULTIDESTFILES).
    bool pairEach(const QStringList& from, const QStringList& to, Access sourceAccess,
                  std::vector<Pair>& pairs, int32_t& error);
    // Every entry of `from` into the one destination `to`.
    bool pairAll(const QStringList& from, const QString& to, Access sourceAccess,
                 std::vector<Pair>& pairs, int32_t& error);
    // The destination `text`; its missing folders are made when `make` allows (after the
    // question that the flags ask for).
    bool locateDestination(const QString& text, bool make, Item& out, int32_t& error);
    // What the sources hold, measured before anything is made at the destination: a tree nested
    // too deep, or a copy too large for the destination's file system, is refused with nothing
    // done.
    bool measureSources(const std::vector<Item>& sources, const Item& dest, int32_t& error);
    // Each source paired with its own name inside the folder `dest` (made when missing).
    bool pairInto(const std::vector<Item>& sources, const Item& dest, std::vector<Pair>& pairs,
                  int32_t& error);
    bool openFolder(const Item& at, bool create, UniqueFd& out, int32_t& error);

    // FreshFolder.cpp. The folder `at`, missing, made for a copy of `sources` into it: under a
    // partial name beside it, locked, opened into `folder`; false when it cannot be made so.
    bool makeFreshFolder(const Item& at, const std::vector<Item>& sources, UniqueFd& folder);
    // Every folder made so renamed into place, whatever the copy's result `r` (what it copied
    // is there); the copy's result, or the error of the folders' own end.
    int32_t finishFreshFolders(int32_t r);
    // False (the error shown) when `need` bytes do not fit the file system that `dest` is on.
    bool roomForCopy(const Item& dest, qint64 need, int32_t& error);

    // Collisions.cpp
    // A free name beside `name` in `dir`: "Name - Copy.ext", "Name - Copy (2).ext", ...; the
    // search stops at the first name that cannot be looked at (empty, with `error` set).
    static QByteArray collisionName(int dir, const QByteArray& name, bool folder, int& error);
    // `target` renamed to its collision name; false (the error shown) when there is none.
    bool takeCollisionName(Item& target, bool folder, int32_t& error);
    // A folder copied into itself, or an item onto itself: the error shown, else 0.
    int32_t refuseOntoItself(const Item& source, const Item& target);
    Collision resolveCollision(const Item& source, const struct stat& sourceStat, Item& target,
                               int32_t& error);

    // CopyTree.cpp. Copies `source` to `target`, everything in a folder included, in one walk.
    int32_t copyTree(const Item& source, const Item& target, bool topLevel);
    // One item of the walk; a folder is made and entered (its items come next).
    int32_t copyItem(const Item& source, Item target, bool topLevel);
    int32_t copyFolder(const Item& source, Item target, bool topLevel);
    int32_t copyLink(const Item& source, const struct stat& st, Item target);

    // Transfer.cpp
    int32_t copyFile(const Item& source, const Item& target);
    int32_t copyData(int in, int out, const struct stat& st, const Item& source,
                     const Item& target);
    int32_t copyRange(int in, int out, qint64 offset, qint64 length, qint64& copied,
                      const Item& source, const Item& target);
    // Partial files left in the target's folder by a copy that ended without finishing are
    // removed before the first file is written there.
    void removeStalePartialsOnce(const Item& target);

    // Move.cpp
    int32_t moveItem(const Item& source, Item target, bool topLevel);

    // Delete.cpp
    int32_t runDelete(const QStringList& from);
    int32_t removeTree(const Item& item, bool quiet = false);

    // Rename.cpp
    int32_t runRename(const QStringList& from, const QStringList& to);

    SHFILEOPSTRUCTA* mOp;
    // The work: its size for the progress bar, and how much is done.
    qint64 mTotal = 0;
    qint64 mDone = 0;
    Reporter mReport;
    Gate mGate;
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
    bool mFresh = false; // the copy under way writes into such a folder
};

} // namespace platform::shell
