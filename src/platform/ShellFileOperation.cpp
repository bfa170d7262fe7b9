#include "platform/ShellFileOperation.h"

#include "platform/shell/Engine.h"

namespace platform {

int32_t SHFileOperationA(SHFILEOPSTRUCTA* operation) {
    if (!operation)
        return SHERR_INVALID_PARAMETER;
    shell::Engine engine(operation);
    return engine.run();
}

int32_t refuseFileOperation(const SHFILEOPSTRUCTA& operation, const QString& item,
                            const QString& reason) {
    return shell::Engine::refuse(operation, item, reason);
}

} // namespace platform
