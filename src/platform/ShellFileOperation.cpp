#include "platform/ShellFileOperation.h"

#include "platform/shell/Engine.h"
#include "platform/shell/FileOperationScope.h"

namespace platform {

int32_t SHFileOperationA(SHFILEOPSTRUCTA* operation) {
    if (!operation)
        return SHERR_INVALID_PARAMETER;
    // The ambient scope, the innermost one open (none: every item is refused).
    return shell::Engine(operation, FileOperationScope::active()).run();
}

int32_t refuseFileOperation(const SHFILEOPSTRUCTA& operation, const QString& item,
                            const QString& reason) {
    return shell::Engine::refuse(operation, item, reason);
}

} // namespace platform
