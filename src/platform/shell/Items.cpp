// The items of an operation: each list entry placed by the gate (the item itself, or the
// matches of a wildcard pattern in its folder), and the checks on an entry's text.
#include "platform/shell/Operation.h"

#include "platform/shell/ItemList.h"
#include "platform/shell/Walk.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>

namespace platform::shell {

bool Operation::refusedText(const QString& entry, bool patternAllowed, int32_t& error) {
    if (!mGate.confined())
        return false;
    // The program's own operations name one item each; only the folder copy's own pattern
    // stands for several.
    QString text = entry;
    if (patternAllowed && endsWithAllPattern(text))
        text.chop(4);
    if (!hasWildcard(text))
        return false;
    error = refuse(SHERR_ACCESS_DENIED, entry,
                   QStringLiteral("Its name holds a wildcard (\"*\" or \"?\"), which could name "
                                  "other items than its own."));
    return true;
}

bool Operation::locate(const QString& entry, Access access, bool createFolders, Item& out,
                       int32_t& error) {
    QString refusal;
    const int e = mGate.locate(entry, access, createFolders, out, refusal);
    if (e == 0)
        return true;
    if (!refusal.isEmpty())
        error = refuse(SHERR_ACCESS_DENIED, entry, refusal);
    else if (e == ENOENT || e == ENOTDIR || e == EINVAL)
        error = fail(SHERR_FILE_NOT_FOUND, entry,
                     QStringLiteral("The system cannot find the path specified."));
    else
        error = fail(codeFor(e), entry, reasonFor(e));
    return false;
}

bool Operation::expand(const QString& entry, Access access, bool allPattern, std::vector<Item>& out,
                       bool& wildcard, int32_t& error) {
    if (refusedText(entry, allPattern, error))
        return false;
    QString normal = entry;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = normal.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? normal : normal.mid(slash + 1);
    wildcard = hasWildcard(name);
    if (!wildcard) {
        Item item;
        if (!locate(entry, access, false, item, error))
            return false;
        struct stat st {};
        if (::fstatat(item.dir, item.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            error = fail(SHERR_FILE_NOT_FOUND, item.path(), reasonFor(ENOENT));
            return false;
        }
        out.push_back(std::move(item));
        return true;
    }
    Item folder;
    if (slash <= 0 || !locate(entry.left(slash), access, false, folder, error)) {
        if (slash <= 0)
            error = fail(SHERR_FILE_NOT_FOUND, entry,
                         QStringLiteral("The system cannot find the path specified."));
        return false;
    }
    auto opened = std::make_shared<UniqueFd>(openFolderAt(folder.dir, folder.name.constData()));
    if (!opened->valid()) {
        error = errno == ELOOP ? refuse(SHERR_ACCESS_DENIED, folder.path(), linkRefusal())
                               : fail(SHERR_FILE_NOT_FOUND, folder.path(),
                                      QStringLiteral("The system cannot find the path specified."));
        return false;
    }
    int listError = 0;
    const std::vector<FolderEntry> names = listFolder(opened->get(), listError);
    if (listError != 0) {
        error = fail(codeFor(listError), folder.path(), reasonFor(listError));
        return false;
    }
    const QString folderPath = folder.path();
    for (const FolderEntry& match : matchPattern(opened->get(), names, name, flag(FOF_FILESONLY)))
        out.push_back(Item::in(opened, match.name, folderPath, match.type));
    return true;
}

} // namespace platform::shell
