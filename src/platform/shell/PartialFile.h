#pragma once
// A file being written by a copy. Every file is written beside its target without its final name
// and given that name only when complete, so no file ever stands under its final name with other
// bytes than the whole copy's. Until commit() succeeds, the holder removes what it wrote, on every
// way out.
//
// Where the file system allows it, the file is written without any name (O_TMPFILE in the target
// folder) and linked into place through its descriptor: a copy that is killed leaves nothing
// behind, and nothing needs a lock. Elsewhere (a file system without unnamed files, no /proc) it
// is written under a partial name and renamed into place. A copy that ended without commit (the
// process killed) leaves such a partial file behind: partial names carry a fixed marker, and the
// file is locked for as long as it is being written, so the next copy into the folder tells what
// is left over from what another copy is writing right now, and removes the left-overs. A file
// that replaces another is always renamed over it from a partial name, locked the same way.

#include "platform/shell/Descriptor.h"

#include <QByteArray>
#include <functional>
#include <sys/types.h>

namespace platform::shell {

class PartialFile {
public:
    PartialFile() = default;
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    ~PartialFile();

    // Creates the partial file for `name` in the open folder `dir`, never through a link and
    // never over anything; it gets `mode` (less the umask) when it is committed. 0, or the error.
    // A new file made `atName` stands at its name at once (EEXIST when something stands there):
    // an empty file, which with no bytes to write never stands there with other bytes than the
    // copy's, or a file in a folder that has no final name itself yet. Until commit() it is
    // removed on every way out, as a partial file is.
    int create(int dir, const QByteArray& name, mode_t mode, bool atName = false);
    int fd() const { return mFd.get(); }
    // True when something stood at the name when the file was created; it is replaced on
    // commit. A new file is never renamed over anything that appeared there meanwhile.
    bool replacing() const { return mReplacing; }

    // Closes the file and gives it its name. 0, or the error (the written file is then removed).
    int commit();

private:
    void abandon();
    int createNamed();
    int commitUnnamed();

    int mDir = -1;
    QByteArray mName;
    QByteArray mWritten; // the partial name of the data, empty while it has none
    UniqueFd mFd;
    mode_t mMode = 0;
    bool mReplacing = false;
    bool mOpen = false;
    bool mAtName = false; // made at its name: nothing to link or rename
};

// A name that a partial file (or link) of a copy has, as this copy or an earlier one made it.
bool isPartialName(const QByteArray& name);

// A name of the partial kind for an item in the folder `dir` that is not there yet (empty when
// none was found in a few tries).
QByteArray freePartialName(int dir);

// Removes from the open folder `dir` the partial files that no copy is writing any more. A
// partial folder that no copy holds locked (a copy killed while it made a new folder) is handed
// to `removeFolder` with its name, while its lock is held.
void removeStalePartials(int dir,
                         const std::function<void(int dir, const QByteArray& name)>& removeFolder);

// Removes the partial folder `name` from the open folder `dir` (through `removeFolder`, while its
// lock is held) when it is a folder with a partial name that no copy holds; true when it went or
// was not there.
bool removeUnheldPartialFolder(
    int dir, const QByteArray& name,
    const std::function<void(int dir, const QByteArray& name)>& removeFolder);

// How the copies of this process write their files: unnamed and linked into place the best way
// the system allows (the default), unnamed and linked through /proc/self/fd whatever the process
// may do, or under partial names, as on a file system without unnamed files.
enum class PartialWay { Best, LinkThroughProc, Named };
void choosePartialWay(PartialWay way);

} // namespace platform::shell
