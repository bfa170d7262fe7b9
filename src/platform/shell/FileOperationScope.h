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

#include <QString>

namespace platform {

struct ConfinedFolder {
    BoundFolder base; // the folder that holds the entry's folder
    QString entry;    // the entry's folder beneath it (one or more names, "\" or "/" between)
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

    // The innermost open scope, or null when none is open (and every item is refused).
    static const FileOperationScope* active();

private:
    ConfinedFolder mRead;
    ConfinedFolder mWrite;
    bool mOpen;
    const FileOperationScope* mOuter;
};

} // namespace platform
