#pragma once
// The folders that the program's own file operations may touch. While a scope is open, every
// copy, move, delete and rename that the shell's file-operation service runs is confined to it:
// reads beneath the read root, writes and deletes beneath the write root. The service resolves
// each item beneath its root itself, one folder at a time through descriptors, following no
// symbolic link, and refuses (with its own error window) whatever it cannot place there.
//
// A root is a base folder and the entry's own folder beneath it. The base is resolved as any
// path is (it may pass through links, as Wine's drive links do); the entry's folder and all
// beneath it may not. An empty base or entry confines to nothing: every item is refused.

#include <QString>

namespace platform {

struct ConfinedFolder {
    QString base;  // program path or native path of the folder that holds the entry's folder
    QString entry; // the entry's folder beneath it (one or more names, "\" or "/" between)
};

class FileOperationScope {
public:
    FileOperationScope(ConfinedFolder readRoot, ConfinedFolder writeRoot);
    ~FileOperationScope();
    FileOperationScope(const FileOperationScope&) = delete;
    FileOperationScope& operator=(const FileOperationScope&) = delete;

    const ConfinedFolder& readRoot() const { return mRead; }
    const ConfinedFolder& writeRoot() const { return mWrite; }

    // The innermost open scope, or null when operations run unconfined.
    static const FileOperationScope* active();

private:
    ConfinedFolder mRead;
    ConfinedFolder mWrite;
    const FileOperationScope* mOuter;
};

} // namespace platform
