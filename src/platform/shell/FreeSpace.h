#pragma once
// The room left on the file system that a copy writes to.

#include <QtGlobal>
#include <functional>

namespace platform::shell {

// The bytes free for new files on the file system of the open folder `dir` (fstatvfs: the blocks
// available to this user, the reserved ones too for root); -1 when it cannot be told, and the
// copy then goes ahead as it would without the check.
qint64 freeSpaceAt(int dir);

// For the engine's tests: a stand-in for the figure of freeSpaceAt (an empty function gives the
// file system's own back).
void setFreeSpaceFigure(std::function<qint64(int dir)> figure);

} // namespace platform::shell
