/*
 * Keeps the process's open scopes as a stack linked through mOuter, with gActive at its top.
 */
#include "platform/shell/FileOperationScope.h"

#include <utility>

namespace platform {

namespace {
const FileOperationScope* gActive = nullptr;
}

FileOperationScope::FileOperationScope(ConfinedFolder readRoot, ConfinedFolder writeRoot)
    : mRead(std::move(readRoot)), mWrite(std::move(writeRoot)), mOpen(true), mOuter(gActive) {
    gActive = this;
}

FileOperationScope::FileOperationScope(ConfinedFolder readRoot, ConfinedFolder writeRoot,
                                       HandedOver)
    : mRead(std::move(readRoot)), mWrite(std::move(writeRoot)), mOpen(false), mOuter(nullptr) {}

FileOperationScope::~FileOperationScope() {
    // A handed-over scope never became gActive; restoring its null mOuter here would close
    // whichever scope is open.
    if (mOpen)
        gActive = mOuter;
}

const FileOperationScope* FileOperationScope::active() {
    return gActive;
}

} // namespace platform
