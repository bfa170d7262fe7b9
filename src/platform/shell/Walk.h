#pragma once
// The walks through a folder tree (the copy's, the delete's and the measure's) go down one
// folder at a time, without recursion, and stand in a FolderChain: the folders from the one the
// walk starts in down to the one it works on. The chain holds open the kHeldFolders deepest of
// them, and every kAnchorEvery-th level as an anchor. When the walk goes deeper, the shallowest
// open one that is no anchor is closed, its identity noted; when the walk comes back up to a
// closed one, it is opened again beneath the nearest anchor above it (or the folder the walk
// started in), by the names on the way (openat2 with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS:
// never through a link or ".."), and is used only if it is the same folder. The walks end with a
// clear message where a path grows longer than Windows allows, which bounds the depth, and with
// it the anchors: a chain never holds more than kMostHeld descriptors.

#include "platform/shell/Descriptor.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <limits>
#include <sys/types.h>
#include <vector>

namespace platform::shell {

// The longest path an item may have, in characters: the longest that Windows allows.
constexpr qsizetype kLongestPath = 32767;

// The deepest folders a chain holds open, the spacing of its anchors, how many levels it opens
// again at once when the walk comes back up to closed ones, and the most it ever holds (a level
// adds at least two characters to a path).
constexpr std::size_t kHeldFolders = 64;
constexpr std::size_t kAnchorEvery = 512;
constexpr std::size_t kReopenedAtOnce = kHeldFolders / 2;
constexpr std::size_t kMostHeld = kHeldFolders + kLongestPath / 2 / kAnchorEvery;

// The reason shown for a tree whose paths grow longer than kLongestPath.
const QString& tooDeepReason();
// The reason shown for a folder that is not the one the walk left there.
const QString& replacedReason();

class FolderChain {
public:
    // `base`: the open folder the walk starts in, held by the caller for the whole walk; `path`
    // its path for messages.
    FolderChain(int base, const QString& basePath);

    bool empty() const { return mFrames.empty(); }
    std::size_t depth() const { return mFrames.size(); }

    // Goes into the folder `name` of the current folder, open as `fd`.
    void enter(UniqueFd fd, const QByteArray& name);
    // Back up to the folder that holds the current one.
    void leave();

    // The current folder (the base when the chain is empty); -1 with errno when it cannot be
    // opened again (ESTALE: another folder stands at its name now).
    int current();
    const QByteArray& currentName() const { return mFrames.back().name; }

    // The current folder's path, for messages (one text for the whole walk: entries made from it
    // share it).
    const QString& path() const { return mPath; }
    // The length that the path of `name` in the current folder has (at least; exact when it comes
    // near the limit).
    qsizetype pathLengthOf(const QByteArray& name) const;

    // Descriptors the chain holds open now.
    std::size_t openCount() const;

private:
    struct Frame {
        QByteArray name;
        UniqueFd fd;
        dev_t dev = 0; // noted when the descriptor is closed
        ino_t ino = 0;
        qsizetype pathLength = 0; // of mPath with this folder
    };
    static bool anchor(std::size_t level) { return (level + 1) % kAnchorEvery == 0; }
    int reopen();

    int mBase;
    QString mPath;
    qsizetype mBaseLength;
    std::vector<Frame> mFrames;
    // The levels that are no anchors are open from this one down to the deepest, closed above it.
    std::size_t mFirstOpen = 0;
    std::size_t mWindow = 0; // of them open
};

// A folder of a walk: its listing and the next of its names to visit.
struct WalkLevel {
    std::vector<FolderEntry> names;
    std::size_t next = 0;
};

// What the items of an operation hold: units of progress (a file's bytes, one for anything else)
// and the bytes their files take on disk. Where a copy replaces files at its target, what those
// give back when each new file is renamed over its old one: the sum, over the replaced files, of
// the smaller of the new and the old file's room, and the largest such part (while one file is
// written beside its old one, both stand).
struct Extent {
    qint64 progress = 0;
    qint64 disk = 0;
    qint64 replaced = 0;
    qint64 largestReplaced = 0;

    // The most room the copy takes beyond what the disk holds now, at any moment of it.
    qint64 need() const { return disk - replaced + largestReplaced; }
};

// Sizes that add up without overflow: a sum too large for 64 bits stays at the largest value.
inline qint64 addCapped(qint64 a, qint64 b) {
    qint64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<qint64>::max() : sum;
}

// What a file will take on the disk it is copied to: its allocated blocks (its holes stay
// holes), never more than its size.
qint64 sizeOnDisk(qint64 size, blkcnt_t blocks);

} // namespace platform::shell
