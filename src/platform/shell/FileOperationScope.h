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

namespace platform {

struct ConfinedFolder {
    BoundFolder base; // the folder that holds the entry's folder
    QString entry;    // the entry's folder beneath it (one or more names, "\" or "/" between)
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
