#include "platform/shell/FileOperationScope.h"

#include <utility>

namespace platform {

namespace {
const FileOperationScope* gActive = nullptr;
}

FileOperationScope::FileOperationScope(ConfinedFolder readRoot, ConfinedFolder writeRoot)
    : mRead(std::move(readRoot)), mWrite(std::move(writeRoot)), mOuter(gActive) {
    gActive = this;
}

FileOperationScope::~FileOperationScope() {
    gActive = mOuter;
}

const FileOperationScope* FileOperationScope::active() {
    return gActive;
}

} // namespace platform
