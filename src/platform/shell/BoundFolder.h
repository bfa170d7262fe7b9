#pragma once
// Folders opened once and then held: every later step beneath them works from the descriptor,
// never from a path composed earlier, so a folder swapped for a link afterwards moves nothing.
//
// A drive path is opened beneath its drive's folder (links inside the drive are followed, but
// only as far as the drive's folder: an absolute link target counts from the drive's root), a
// native path as it names it, and a folder beneath a held one without leaving it (a link that
// stays beneath is followed, one that leads out is refused).

#include "platform/shell/Descriptor.h"

#include <QString>
#include <memory>

namespace platform {

class BoundFolder {
public:
    BoundFolder() = default;
    // Takes the descriptor over. `text` is how the program names the folder (the items of an
    // operation begin with it); `native` is where it was when it was opened, for messages.
    BoundFolder(int fd, QString text, QString native);

    bool valid() const { return mFd && mFd->valid(); }
    int fd() const { return mFd ? mFd->get() : -1; }
    const QString& text() const { return mText; }
    const QString& native() const { return mNative; }
    // Why it is not held (an errno value; 0 when it is).
    int error() const { return mError; }
    static BoundFolder failed(int error, QString text = QString(), QString native = QString());

private:
    std::shared_ptr<shell::UniqueFd> mFd;
    QString mText;
    QString mNative;
    int mError = 0;
};

// The folder that a drive path names (see toDrivePath), opened beneath its drive's folder. Not
// held: ENOENT or ENOTDIR when it is not there, EXDEV or ELOOP when a link on the way cannot be
// followed inside the drive, ENODEV for a share, a device path or a drive the prefix lacks.
BoundFolder bindDriveFolder(const QString& programPath);

// A native folder, opened as its path names it.
BoundFolder bindNativeFolder(const QString& nativePath);

// The program's folder `nativePath`: the folder held since start-up (ProgramFolder.h) when that
// is the one it names, never opened again by its path; any other folder (where nothing is held,
// as for a check of another collection) as bindNativeFolder opens it.
BoundFolder bindProgramFolder(const QString& nativePath);

// The folder `names` ("\" or "/" between them) strictly beneath `parent`, names matched without
// regard to letter case as Wine matches them; "." and ".." are taken by the text. With `create`
// the missing ones are made (through descriptors, following no link). Not held: ENOENT when
// missing, EXDEV or ELOOP when it would lie outside `parent`, EINVAL when the names come to
// `parent` itself (none, ".", "x\..").
BoundFolder bindBeneath(const BoundFolder& parent, const QString& names, bool create);

// Whether two held folders are the same folder.
bool sameFolder(const BoundFolder& a, const BoundFolder& b);

} // namespace platform
