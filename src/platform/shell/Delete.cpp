// Delete: each item removed with everything in it (RemoveTree.cpp), or moved to the trash when
// undo is allowed; each asked about first unless the flags say otherwise.
#include "platform/shell/Delete.h"

#include <QFile>
#include <fcntl.h>

namespace platform::shell {

int32_t Delete::run(const QStringList& from) {
    std::vector<Item> items;
    int32_t error = 0;
    for (const QString& entry : from) {
        bool wildcard = false;
        if (!expand(entry, Access::Write, items, wildcard, error))
            return error;
    }
    // The total grows as the walk lists each folder: the tree is listed once.
    mReport.beginProgress();
    mTotal = static_cast<qint64>(items.size());
    for (const Item& e : items) {
        if (!flag(FOF_NOCONFIRMATION)) {
            struct stat st {};
            const bool folder =
                ::fstatat(e.dir, e.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(st.st_mode);
            const QString where = flag(FOF_ALLOWUNDO) ? QStringLiteral("move '%1' to the Trash?")
                                                      : QStringLiteral("permanently delete '%1'?");
            const ShellUi::Answer a = mReport.ask(folder ? QStringLiteral("Confirm Folder Delete")
                                                         : QStringLiteral("Confirm File Delete"),
                                                  QStringLiteral("Are you sure you want to ") +
                                                      where.arg(QFile::decodeName(e.name)));
            if (a == ShellUi::Answer::No) {
                mReport.skip();
                continue;
            }
            if (a == ShellUi::Answer::Cancel)
                return SHERR_CANCELLED;
        }
        int32_t r = 0;
        if (flag(FOF_ALLOWUNDO)) {
            if (!tick(e))
                return SHERR_CANCELLED;
            QString why;
            if (!moveToTrash(e, why))
                r = fail(SHERR_ACCESS_DENIED, e.path(),
                         QStringLiteral("It could not be moved to the Trash. ") + why);
        } else {
            r = removeTree(e);
        }
        if (r != 0 || mReport.cancelled())
            return r;
    }
    tick(QString(), true);
    return 0;
}

} // namespace platform::shell
