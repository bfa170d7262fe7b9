#pragma once
// The folders that the program's own file operations may touch. The shell's file-operation
// service runs nothing outside a scope: with none open, every item is refused. While one is
// open, every copy, move, delete and rename is confined to it: reads beneath the read root,
// writes and deletes beneath the write root. The service resolves each item beneath its root
// itself, from the root's held folder one name at a time through descriptors, following no
// symbolic link, and refuses (with its own error window) whatever it cannot place there.
//
// A root is a held base folder (opened once, when the entry was resolved) and the entry's own
// folder beneath it. An item names its place by the base's text followed by the entry's names;
// nothing of that text is opened again. A base that is not held, or an empty entry, confines to
// nothing: every item is refused (a base that is missing reports its items as not found).
//
// A scope is opened for the whole process (the innermost open one is the one SHFileOperationA
// confines to), or held by its maker and handed by argument to the operation it is for
// (shell::runOperation): the program's own file routines hold theirs that way, so no other call
// ever sees it.

#include "platform/shell/BoundFolder.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/types.h>
#include <vector>

namespace platform {

struct ConfinedFolder {
    BoundFolder base; // the folder that holds the entry's folder
    QString entry;    // the entry's folder beneath it (one or more names, "\" or "/" between)
};

// What a copy into the entry's folder made there, as the copy itself tells it: every folder it
// made or went into, every file and link it wrote, by its path beneath the entry's folder ("/"
// between names), each once, a folder before what it holds; a file's size and time of last
// change as its descriptor read once its bytes and time were written, a link's as the link reads
// (sizes of links: the length of their text). The account is whole only where the copy wrote
// every item at the name its source has, all beneath the one folder that `device` and `inode`
// name; whatever else happened (an item given a new name, a folder copied again into another that
// stood in its way) leaves it not whole, and what stands there must then be looked at instead.
struct CopyAccount {
    enum class Kind : char { Folder = 'd', File = 'f', Link = 'l' };
    struct Item {
        QByteArray path;
        Kind kind = Kind::File;
        qint64 size = 0;    // 0 for a folder
        qint64 mtimeNs = 0; // 0 for a folder
    };
    std::vector<Item> items;
    bool whole = true;
    // The folder the items lie beneath, by device and inode (noted at the copy's first pair).
    bool placed = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// What the program's own install asks of a copy beyond the service's usual behaviour. A scope
// without it leaves every operation as the service does it.
struct EntryInstall {
    bool set = false;
    // A folder the copy makes (a first install) is removed again, not renamed into place, when
    // the copy does not complete (an error, a cancel): nothing stands under the entry's name.
    bool allOrNothing = false;
    // The partial name that folder is filled under, as the entry's record holds it (empty: one the
    // copy picks).
    QByteArray freshPartial;
    // A partial folder of this entry left by an earlier copy, as its record names it: removed
    // before the copy when no copy holds it. The levels folder is never swept for others.
    QByteArray ownPartial;
    // Where the copy gives its account of what it made (null: it keeps none).
    CopyAccount* account = nullptr;
    // Run as the last part of the operation's work, on the thread that ran it, told whether the
    // operation completed (no error, nothing cancelled or skipped): what the install does once
    // its files are in place (its record), so that it too runs beside the windows' event loop.
    std::function<void(bool completed)> afterWork;
};

class FileOperationScope {
public:
    // Opens the scope for the whole process until it is destroyed.
    FileOperationScope(ConfinedFolder readRoot, ConfinedFolder writeRoot);
    // A scope that is only handed over by argument: it is never the open one.
    struct HandedOver {};
    FileOperationScope(ConfinedFolder readRoot, ConfinedFolder writeRoot, HandedOver);
    ~FileOperationScope();
    FileOperationScope(const FileOperationScope&) = delete;
    FileOperationScope& operator=(const FileOperationScope&) = delete;

    const ConfinedFolder& readRoot() const { return mRead; }
    const ConfinedFolder& writeRoot() const { return mWrite; }

    void setEntryInstall(EntryInstall install) { mInstall = std::move(install); }
    const EntryInstall& entryInstall() const { return mInstall; }

    // The innermost open scope, or null when none is open (and every item is refused).
    static const FileOperationScope* active();

private:
    ConfinedFolder mRead;
    ConfinedFolder mWrite;
    bool mOpen;
    const FileOperationScope* mOuter;
    EntryInstall mInstall;
};

} // namespace platform
