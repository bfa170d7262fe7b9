// What every operation shares: its Work, the trash as the operations reach it, a link put in
// place, and the texts they give alike.
#include "platform/shell/Operation.h"

#include "platform/shell/PartialFile.h"
#include "platform/shell/Trash.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::shell {

// The members are initialised in the order they are declared, so `total` and `done` are already
// zero when the reporter is handed them.
Work::Work(SHFILEOPSTRUCTA& operation, const FileOperationScope* scope)
    : op(operation), report(operation, total, done), gate(scope) {}

// Binds references into the Work and copies nothing: the Work must outlive the operation, and two
// operations over one Work advance the same count.
Operation::Operation(Work& work)
    : mTotal(work.total), mDone(work.done), mReport(work.report), mGate(work.gate) {}

const QString& Operation::pathNotFound() {
    static const QString text = QStringLiteral("The system cannot find the path specified.");
    return text;
}

const QString& Operation::linkRefusal() {
    static const QString text =
        QStringLiteral("It is a symbolic link, which this operation does not follow.");
    return text;
}

const QString& Operation::sameFile() {
    static const QString text =
        QStringLiteral("The source and destination file names are the same.");
    return text;
}

// True also means there was nothing to do: undo not allowed, no item found at the target, or a
// folder there. A link is not followed, so the link itself goes to the trash.
bool Operation::trashReplaced(const Item& target, int32_t& error) {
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

int32_t Operation::linkIntoPlace(const QByteArray& text, const Item& target) {
    const QByteArray temp = freePartialName(target.dir);
    if (temp.isEmpty())
        return fail(SHERR_ACCESS_DENIED, target.path(), reasonFor(EEXIST));
    // The link is complete under its partial name before the rename, which replaces an existing
    // file in one step; the target name is never empty in between.
    if (::symlinkat(text.constData(), target.dir, temp.constData()) != 0 ||
        ::renameat(target.dir, temp.constData(), target.dir, target.name.constData()) != 0) {
        // Kept before the unlinkat, which may set errno itself.
        const int e = errno;
        ::unlinkat(target.dir, temp.constData(), 0);
        return fail(codeFor(e), target.path(), reasonFor(e ? e : EACCES));
    }
    return 0;
}

bool Operation::moveToTrash(const Item& item, QString& why) {
    // Renamed from the folder the gate placed it in, never by a path put together again.
    why = shell::moveToTrash(item.dir, item.name, item.path());
    // The reason doubles as the result: an empty one means the item was moved.
    return why.isEmpty();
}

} // namespace platform::shell
