// The run of an operation, and the trash as the operations reach it.
#include "platform/shell/Engine.h"

#include "platform/shell/ItemList.h"
#include "platform/shell/Trash.h"

#include <cerrno>
#include <fcntl.h>

namespace platform::shell {

Engine::Engine(SHFILEOPSTRUCTA* op) : mOp(op), mReport(*op, mTotal, mDone) {}

int32_t Engine::run() {
    mOp->fAnyOperationsAborted = 0;
    switch (mOp->wFunc) {
    case FO_MOVE:
    case FO_COPY:
    case FO_DELETE:
    case FO_RENAME:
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
        result = runDelete(from);
    else if (mOp->wFunc == FO_RENAME)
        result = runRename(from, to);
    else
        result = finishFreshFolders(runTransfer(from, to));
    mReport.endProgress();
    if (mReport.cancelled()) {
        mOp->fAnyOperationsAborted = 1;
        return result == 0 ? SHERR_CANCELLED : result;
    }
    // An item that the user chose not to replace or delete is a part of the operation not done.
    if (mReport.skipped())
        mOp->fAnyOperationsAborted = 1;
    return result;
}

int32_t Engine::refuse(const SHFILEOPSTRUCTA& op, const QString& item, const QString& reason) {
    return Reporter::refuse(op, item, reason);
}

const QString& Engine::linkRefusal() {
    static const QString text =
        QStringLiteral("It is a symbolic link, which this operation does not follow.");
    return text;
}

const QString& Engine::sameFile() {
    static const QString text =
        QStringLiteral("The source and destination file names are the same.");
    return text;
}

bool Engine::trashReplaced(const Item& target, int32_t& error) {
    struct stat st {};
    if (!flag(FOF_ALLOWUNDO) ||
        ::fstatat(target.dir, target.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISDIR(st.st_mode))
        return true;
    QString why;
    if (moveToTrash(target, why))
        return true;
    error =
        fail(SHERR_ACCESS_DENIED, target.path(),
             QStringLiteral("The file it would replace could not be moved to the Trash. ") + why);
    return false;
}

bool Engine::moveToTrash(const Item& item, QString& why) {
    // Renamed from the folder the gate placed it in, never by a path put together again.
    why = shell::moveToTrash(item.dir, item.name, item.path());
    return why.isEmpty();
}

} // namespace platform::shell
