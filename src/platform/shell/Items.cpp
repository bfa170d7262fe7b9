// The items of an operation: each list entry placed by the gate (the item itself, or the
// matches of a wildcard pattern in its folder), and the checks on an entry's text.
#include "platform/shell/Operation.h"

#include "platform/shell/ItemList.h"
#include "platform/shell/Walk.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>

namespace platform::shell {

bool Operation::refusedText(const QString& entry, bool lastNamePattern, int32_t& error) {
    if (!mGate.confined())
        return false;
    // A pattern in an entry's last name matches items of the folder before it, which the gate
    // then places beneath the scope's root like any item (a folder outside the root is refused
    // there); a pattern in any name before it could name other folders than its own.
    QString text = entry;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (lastNamePattern)
        text.truncate(std::max<qsizetype>(text.lastIndexOf(QLatin1Char('/')), 0));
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
        error = fail(SHERR_FILE_NOT_FOUND, entry, pathNotFound());
    else
        error = fail(codeFor(e), entry, reasonFor(e));
    return false;
}

bool Operation::expand(const QString& entry, Access access, std::vector<Item>& out, bool& wildcard,
                       int32_t& error) {
    if (refusedText(entry, true, error))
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
            error = fail(SHERR_FILE_NOT_FOUND, entry, pathNotFound());
        return false;
    }
    auto opened = std::make_shared<UniqueFd>(openFolderAt(folder.dir, folder.name.constData()));
    if (!opened->valid()) {
        // The cause as it is: a folder that is not there, one that may not be read, the limit
        // of open files.
        const int e = errno;
        error = e == ELOOP ? refuse(SHERR_ACCESS_DENIED, folder.path(), linkRefusal())
                : e == ENOENT || e == ENOTDIR
                    ? fail(SHERR_FILE_NOT_FOUND, folder.path(), pathNotFound())
                    : fail(codeFor(e), folder.path(), reasonFor(e));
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
