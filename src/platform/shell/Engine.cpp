// The run of a call: its function checked, its lists unpacked, its operation run, its result.
#include "platform/shell/Engine.h"

#include "platform/shell/Copy.h"
#include "platform/shell/Delete.h"
#include "platform/shell/Extract.h"
#include "platform/shell/FileOperationScope.h"
#include "platform/shell/ItemList.h"
#include "platform/shell/Move.h"
#include "platform/shell/Rename.h"
#include "platform/shell/WindowRelay.h"

namespace platform::shell {

Engine::Engine(SHFILEOPSTRUCTA* op, const FileOperationScope* scope) : mOp(op), mWork(*op, scope) {}

// The caller gets the result once the operation is done, wherever its work ran.
int32_t Engine::run() {
    ShellUi* windows = shellUi();
    if (!WindowRelay::wanted(windows, mOp->fFlags))
        return runToEnd();
    WindowRelay relay(*windows);
    int32_t result = 0;
    const bool ran = relay.run([&] {
        mWork.report.relayTo(relay);
        result = runToEnd();
    });
    // Without a thread for it, the work runs here, as without the relay.
    return ran ? result : runToEnd();
}

int32_t Engine::runToEnd() {
    const int32_t result = runHere();
    const FileOperationScope* scope = mWork.gate.scope();
    if (scope && scope->entryInstall().set && scope->entryInstall().afterWork)
        scope->entryInstall().afterWork(result == 0 && mOp->fAnyOperationsAborted == 0);
    return result;
}

int32_t Engine::runHere() {
    mOp->fAnyOperationsAborted = 0;
    switch (mOp->wFunc) {
    case FO_MOVE:
    case FO_COPY:
    case FO_DELETE:
    case FO_RENAME:
    case FO_EXTRACT:
        break;
    default:
        return SHERR_INVALID_PARAMETER;
    }
    const QStringList from = unpackFileList(mOp->pFrom);
    const QStringList to = unpackFileList(mOp->pTo);
    if (from.isEmpty())
        return SHERR_INVALID_PARAMETER;
    int32_t result = 0;
    if (mOp->wFunc == FO_DELETE)
        result = Delete(mWork).run(from);
    else if (mOp->wFunc == FO_RENAME)
        result = Rename(mWork).run(from, to);
    else if (mOp->wFunc == FO_COPY)
        result = Copy(mWork).run(from, to);
    else if (mOp->wFunc == FO_EXTRACT)
        result = Extract(mWork).run(from, to);
    else
        result = Move(mWork).run(from, to);
    Reporter& report = mWork.report;
    report.endProgress();
    if (report.cancelled()) {
        mOp->fAnyOperationsAborted = 1;
        return result == 0 ? SHERR_CANCELLED : result;
    }
    // An item that the user chose not to replace or delete is a part of the operation not done.
    if (report.skipped())
        mOp->fAnyOperationsAborted = 1;
    return result;
}

int32_t Engine::refuse(const SHFILEOPSTRUCTA& op, const QString& item, const QString& reason) {
    return Reporter::refuse(op, item, reason);
}

int32_t runOperation(SHFILEOPSTRUCTA* operation, const FileOperationScope& scope) {
    if (!operation)
        return SHERR_INVALID_PARAMETER;
    return Engine(operation, scope).run();
}

} // namespace platform::shell
