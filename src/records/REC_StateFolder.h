#pragma once
// The user's state folder, where the program keeps what it installed: $XDG_STATE_HOME/quillmere
// (an absolute XDG_STATE_HOME), else ~/.local/state/quillmere. The folders are made for this user
// alone (0700) and opened without following a link; every file in them is written whole or not at
// all (a temporary file, fsync, rename) and read within a bound.

#include "platform/shell/Descriptor.h"

#include <QByteArray>
#include <QString>

// The state folder's path (it need not exist).
QString REC_StateFolder();

// The folder `name` (one name) in the state folder, opened; with `make`, made (and the state
// folder above it) when missing and held to 0700. The descriptor, or -1 with errno.
int REC_OpenStateFolder(const QByteArray& name, bool make);

// A file of the folder's own under a temporary name, kept from one write to the next: the file a
// write replaces is swapped out into it, and the next write fills it again, so that a click that
// replaces a file for each entry neither makes nor frees a file for each of them.
struct REC_Spare {
    QByteArray name;
    platform::shell::UniqueFd fd;
};

// Writes `bytes` as the file `name` in the open folder `dir`, replacing it whole (a temporary
// file renamed over it). With `durable`, the file is flushed to the disk before the rename, so
// that after a power cut the name holds the old content or the whole new one. With `spare`, the
// temporary file is the spare one when there is one, and the replaced file is kept as the next
// spare (exchanged with the new one, whole, in one step). 0, or the error.
int REC_WriteAtomically(int dir, const QByteArray& name, const QByteArray& bytes,
                        bool durable = true, REC_Spare* spare = nullptr);
// Removes the spare file, if one is kept.
void REC_DropSpare(int dir, REC_Spare& spare);

// Flushes the file `name` in the state folder's folder `folder`, and that folder, to the disk;
// quietly nothing when either is gone.
void REC_FlushToDisk(const QByteArray& folder, const QByteArray& name);

// The file `name` in the open folder `dir`, read to its end when it holds at most `bound` bytes.
struct REC_File {
    int error = 0;         // 0, ENOENT when there is none, else why it cannot be read
    bool tooLarge = false; // larger than the bound: not read
    QByteArray bytes;
};
REC_File REC_ReadFile(int dir, const QByteArray& name, qsizetype bound);

// Removes the file `name` from the open folder `dir`. 0, or the error (ENOENT when there was
// none).
int REC_RemoveFile(int dir, const QByteArray& name);
