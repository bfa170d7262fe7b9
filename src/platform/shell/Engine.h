#pragma once
// The engine behind SHFileOperationA: one Engine per call, which runs the one operation object
// the call asks for over the call's Work. What the user is told (errors, progress, questions) is
// the Reporter's; the items are placed by the Gate; both are shared by every operation, with the
// steps that more than one of them takes (Operation.h). Which file holds which:
//   Engine.cpp      the run: the call checked, its operation chosen, its result, what its
//                   scope asks to follow it; on the thread of the windows, the work run beside
//                   their event loop (WindowRelay.h)
//   Operation.h     Work and Operation, what every operation shares:
//     Operation.cpp   the trash as the operations reach it, a link put in place, the texts
//                     they share
//     Items.cpp       the list's entries placed (wildcards expanded) and their text checked
//     Collisions.cpp  an item landing on an existing name: the question, new names, onto itself
//     RemoveTree.cpp  an item removed with everything in it, in one walk
//   Pairs.h         PairedOperation, what copy and move share:
//     Pairs.cpp       each source paired with its target, the room checked, each pair run
//     Measure.cpp     the sources measured for progress and room
//   Copy.h          Copy, the copy, with all the state only a copy has:
//     Copy.cpp        the copy's part of the pairing: its listings kept, its room, its folders
//     CopyTree.cpp    the copy of an item, a folder with everything in it, in one walk; links
//     Transfer.cpp    the copy of one file
//     FreshFolder.cpp a folder the copy makes, filled under a partial name and renamed into place
//   Move.h          Move, the move (Move.cpp); a Copy of its own across file systems
//   Delete.h        Delete, the delete, to the trash or removed (Delete.cpp)
//   Rename.h        Rename, the rename (Rename.cpp)
//   Extract.h       Extract, an archive's entries written as a copy writes files (Extract.cpp)

#include "platform/ShellFileOperation.h"
#include "platform/shell/Operation.h"

namespace platform::shell {

class Engine {
public:
    // The operation `op`, confined to `scope`; with none, every item is refused.
    Engine(SHFILEOPSTRUCTA* op, const FileOperationScope* scope);
    Engine(SHFILEOPSTRUCTA* op, const FileOperationScope& scope) : Engine(op, &scope) {}
    int32_t run();

    // The error window for an operation refused as a whole before it starts.
    static int32_t refuse(const SHFILEOPSTRUCTA& op, const QString& item, const QString& reason);

private:
    // The operation run on this thread, then what its scope asks to follow it (afterWork).
    int32_t runToEnd();
    int32_t runHere();

    SHFILEOPSTRUCTA* mOp;
    Work mWork;
};

} // namespace platform::shell
