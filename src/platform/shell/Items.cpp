// The items of an operation: each list entry placed by the gate (the item itself, or the
// matches of a wildcard pattern in its folder), and their sizes for the progress window.
#include "platform/shell/Engine.h"

#include "platform/shell/ItemList.h"
#include "platform/shell/Walk.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>

namespace platform::shell {

bool Engine::refusedText(const QString& entry, bool patternAllowed, int32_t& error) {
    if (!mGate.confined())
        return false;
    // The program's own operations name one item each; only the folder copy's own pattern
    // stands for several.
    QString text = entry;
    if (patternAllowed && endsWithAllPattern(text))
        text.chop(4);
    if (!hasWildcard(text))
        return false;
    error = fail(SHERR_ACCESS_DENIED, entry,
                 QStringLiteral("Its name holds a wildcard (\"*\" or \"?\"), which could name "
                                "other items than its own."));
    return true;
}

bool Engine::locate(const QString& entry, Access access, bool createFolders, Item& out,
                    int32_t& error) {
    QString refusal;
    const int e = mGate.locate(entry, access, createFolders, out, refusal);
    if (e == 0)
        return true;
    if (!refusal.isEmpty())
        error = fail(SHERR_ACCESS_DENIED, entry, refusal);
    else if (e == ENOENT || e == ENOTDIR || e == EINVAL)
        error = fail(SHERR_FILE_NOT_FOUND, entry,
                     QStringLiteral("The system cannot find the path specified."));
    else
        error = fail(codeFor(e), entry, reasonFor(e));
    return false;
}

bool Engine::expand(const QString& entry, Access access, std::vector<Item>& out, bool& wildcard,
                    int32_t& error) {
    if (refusedText(entry, mOp->wFunc == FO_COPY, error))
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
        error = errno == ELOOP ? fail(SHERR_ACCESS_DENIED, folder.path(), linkRefusal())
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

namespace {
// Names a copy's measure keeps for the walk at most; past them the walk lists the folders itself.
constexpr std::size_t kKeptNames = 1 << 20;
} // namespace

bool Engine::measure(const Item& item, Extent& sum, int32_t& error) {
    const bool keep = mOp->wFunc == FO_COPY;
    FolderChain chain(item.dir, item.folder);
    std::vector<WalkLevel> levels;
    const auto add = [&](qint64 progress, qint64 disk) {
        sum.progress = addCapped(sum.progress, progress);
        sum.disk = addCapped(sum.disk, disk);
    };
    // Adds `name` of the open folder `dir`; enters it when it is a folder. False when its path
    // is too long.
    const auto visit = [&](int dir, const QByteArray& name, unsigned char type) {
        if (chain.pathLengthOf(name) > kLongestPath)
            return false;
        if (type != DT_DIR && type != DT_REG && type != DT_UNKNOWN) {
            add(1, 0);
            return true;
        }
        if (type != DT_DIR) {
            struct stat st {};
            if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                add(1, 0);
                return true;
            }
            if (S_ISREG(st.st_mode)) {
                add(qMax<qint64>(1, st.st_size), sizeOnDisk(st.st_size, st.st_blocks));
                return true;
            }
            if (!S_ISDIR(st.st_mode)) {
                add(1, 0);
                return true;
            }
        }
        add(1, 0);
        UniqueFd folder(openFolderAt(dir, name.constData()));
        if (!folder.valid())
            return true;
        int listError = 0;
        std::vector<FolderEntry> names = listFolder(folder.get(), listError, ListOrder::Disk);
        struct stat st {};
        if (keep && listError == 0 && mMeasuredNames + names.size() <= kKeptNames &&
            ::fstat(folder.get(), &st) == 0) {
            mMeasuredNames += names.size();
            mMeasured.push_back({st.st_dev, st.st_ino, names});
        }
        chain.enter(std::move(folder), name);
        levels.push_back({std::move(names)});
        return true;
    };
    bool fits = visit(item.dir, item.name, item.type);
    while (fits && !levels.empty()) {
        WalkLevel& level = levels.back();
        const int dir = chain.current();
        if (level.next == level.names.size() || dir < 0) {
            levels.pop_back();
            chain.leave();
            continue;
        }
        const FolderEntry e = level.names[level.next++];
        fits = visit(dir, e.name, e.type);
    }
    if (!fits)
        error = fail(SHERR_PATH_TOO_DEEP, item.path(), tooDeepReason());
    return fits;
}

std::vector<FolderEntry> Engine::listing(int folder, int& error) {
    if (mMeasuredNext < mMeasured.size()) {
        Measured& kept = mMeasured[mMeasuredNext];
        struct stat st {};
        if (::fstat(folder, &st) == 0 && st.st_dev == kept.dev && st.st_ino == kept.ino) {
            ++mMeasuredNext;
            error = 0;
            return std::move(kept.names);
        }
    }
    return listFolder(folder, error, ListOrder::Disk);
}

} // namespace platform::shell
