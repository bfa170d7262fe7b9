#pragma once
// The program's own folder, opened once when the program starts and held for the whole run.
// Every file the program later reads beneath it (the catalog, the configuration, the pictures,
// the packs, an installer to start) is opened from this descriptor, never again by the folder's
// path, and no link is followed out of it: a folder renamed away and replaced by a link while the
// program runs leads nowhere else.

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// Opens the folder at `nativePath` and holds it, replacing the one held before. The folder's own
// last name is not followed if it is a link (start-up takes the folder from the executable's
// real place, with every link on the way resolved). False, with errno, when it cannot be opened;
// nothing is held then, and reads go by their paths.
bool holdProgramFolder(const QString& nativePath);

// Lets the held folder go (for the tests, which hold one folder after another).
void releaseProgramFolder();

// The held folder's descriptor, or -1; and the native path it was opened by.
int heldProgramFolder();
QString heldProgramFolderPath();

// The rest of `nativePath` below the held folder ("Pack1/level.map"), or nothing when the path
// does not lie beneath it (or no folder is held).
std::optional<QString> belowProgramFolder(const QString& nativePath);

// Opens `relative` beneath the held folder with the open flags `flags`: links are followed only
// as long as they stay beneath it (one that leads out gives EXDEV or ELOOP), never through "..".
// The descriptor, or -1 with errno.
int openBelowProgramFolder(const QString& relative, int flags);

} // namespace platform
