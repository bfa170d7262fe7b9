#pragma once
// A file being written by a copy. A new file is made under its own name; a file that replaces
// another is written beside it under a name of its own and renamed over it only when complete.
// Until commit() succeeds, the holder removes what it wrote, on every way out, so a failed or
// cancelled copy leaves neither a half file nor a changed old one.

#include "platform/shell/Descriptor.h"

#include <QByteArray>
#include <sys/types.h>

namespace platform::shell {

class PartialFile {
public:
    PartialFile() = default;
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    ~PartialFile();

    // Creates the file `name` in the open folder `dir` with `mode` (less the umask), never
    // through a link and never over anything that appeared there meanwhile; where something
    // stands at the name, a partial file beside it. 0, or the error.
    int create(int dir, const QByteArray& name, mode_t mode);
    int fd() const { return mFd.get(); }
    // True when something already stands at the name and is replaced on commit.
    bool replacing() const { return mReplacing; }

    // Closes the file and, for a replacement, renames it over the target. 0, or the error (the
    // written file is then removed).
    int commit();

private:
    void abandon();

    int mDir = -1;
    QByteArray mName;
    QByteArray mWritten; // the name the data is written under
    UniqueFd mFd;
    bool mReplacing = false;
    bool mOpen = false;
};

} // namespace platform::shell
