// The items of an operation: each list entry placed by the gate (the item itself, or the
// matches of a wildcard pattern in its folder), their sizes for the progress window, and what
// happens when an item lands on an existing name.
#include "platform/shell/Engine.h"

#include "platform/shell/ItemList.h"
#include "platform/shell/Walk.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>

namespace platform::shell {

const QString& Engine::sameFile() {
    static const QString text =
        QStringLiteral("The source and destination file names are the same.");
    return text;
}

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

bool Engine::locate(const QString& entry, Access access, bool createFolders, Location& out,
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

bool Engine::expand(const QString& entry, Access access, std::vector<Location>& out, bool& wildcard,
                    int32_t& error) {
    if (refusedText(entry, mOp->wFunc == FO_COPY, error))
        return false;
    QString normal = entry;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = normal.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? normal : normal.mid(slash + 1);
    wildcard = hasWildcard(name);
    if (!wildcard) {
        Location item;
        if (!locate(entry, access, false, item, error))
            return false;
        struct stat st {};
        if (::fstatat(item.dir(), item.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            error = fail(SHERR_FILE_NOT_FOUND, item.path(), reasonFor(ENOENT));
            return false;
        }
        out.push_back(std::move(item));
        return true;
    }
    Location folder;
    if (slash <= 0 || !locate(entry.left(slash), access, false, folder, error)) {
        if (slash <= 0)
            error = fail(SHERR_FILE_NOT_FOUND, entry,
                         QStringLiteral("The system cannot find the path specified."));
        return false;
    }
    auto opened = std::make_shared<UniqueFd>(
        openFolderAt(folder.dir(), folder.name.constData(), folder.followLast));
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
        out.push_back(Location{opened, match.name, folderPath, false, match.type});
    return true;
}

namespace {
// Names a copy's measure keeps for the walk at most; past them the walk lists the folders itself.
constexpr std::size_t kKeptNames = 1 << 20;
} // namespace

bool Engine::measure(const Location& item, Extent& sum, int32_t& error) {
    const bool keep = mOp->wFunc == FO_COPY;
    FolderChain chain(item.dir(), item.folderPath);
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
    bool fits = visit(item.dir(), item.name, item.type);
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

QByteArray Engine::collisionName(int dir, const QByteArray& name, bool folder, int& error) {
    const QString full = QFile::decodeName(name);
    const QFileInfo info(full);
    const QString base = folder ? full : info.completeBaseName();
    const QString suffix =
        folder || info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // Each name taken gives the next; a name that cannot be looked at (too long, a folder that
    // went away, ...) ends the search, since every later one would fail the same way.
    for (int n = 1;; ++n) {
        const QString candidate =
            n == 1 ? QStringLiteral("%1 - Copy%2").arg(base, suffix)
                   : QStringLiteral("%1 - Copy (%2)%3").arg(base).arg(n).arg(suffix);
        const QByteArray encoded = QFile::encodeName(candidate);
        struct stat st {};
        if (::fstatat(dir, encoded.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        error = errno;
        if (error == ENOENT) {
            error = 0;
            return encoded;
        }
        return QByteArray();
    }
}

bool Engine::takeCollisionName(Entry& target, bool folder, int32_t& error) {
    int e = 0;
    const QByteArray name = collisionName(target.dir, target.name, folder, e);
    if (name.isEmpty()) {
        error = fail(codeFor(e), target.path(),
                     QStringLiteral("No new name can be given to the copy. ") + reasonFor(e));
        return false;
    }
    target.name = name;
    return true;
}

int32_t Engine::refuseOntoItself(const Location& source, const Location& target) {
    struct stat st {};
    if (::fstatat(source.dir(), source.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    // Told by device and inode, whatever names lead there: a levels folder that is the pack's
    // own folder under another name is the same folder.
    if (S_ISDIR(st.st_mode)) {
        if (liesWithin(target.dir(), target.name, st))
            return fail(SHERR_DEST_SUBTREE, source.path(),
                        QStringLiteral("The destination folder is a subfolder of the source "
                                       "folder."));
        return 0;
    }
    struct stat existing {};
    if (!flag(FOF_RENAMEONCOLLISION) &&
        ::fstatat(target.dir(), target.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        existing.st_dev == st.st_dev && existing.st_ino == st.st_ino)
        return fail(SHERR_ALREADY_EXISTS, source.path(), sameFile());
    return 0;
}

Engine::Collision Engine::resolveCollision(const Entry& source, const struct stat& sourceStat,
                                           Entry& target, int32_t& error) {
    struct stat existing {};
    if (::fstatat(target.dir, target.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
        return Collision::Go;
    const bool same = existing.st_dev == sourceStat.st_dev && existing.st_ino == sourceStat.st_ino;
    // An item onto itself is refused (a copy would only double it beside itself); with
    // RenameOnCollision it is copied under a new name, as any item on an existing name.
    if (same && !flag(FOF_RENAMEONCOLLISION)) {
        error = fail(SHERR_ALREADY_EXISTS, source.path(), sameFile());
        return Collision::Stop;
    }
    if (flag(FOF_RENAMEONCOLLISION))
        return takeCollisionName(target, false, error) ? Collision::Go : Collision::Stop;
    if (S_ISDIR(existing.st_mode)) {
        error = fail(SHERR_ALREADY_EXISTS, source.path(),
                     QStringLiteral("A folder with that name already exists."));
        return Collision::Stop;
    }
    if (!flag(FOF_NOCONFIRMATION)) {
        const ShellUi::Answer a =
            ask(QStringLiteral("Confirm File Replace"),
                QStringLiteral("This folder already contains a file named '%1'.\n\nWould you "
                               "like to replace the existing file?")
                    .arg(QFile::decodeName(target.name)));
        if (a == ShellUi::Answer::No) {
            mSkipped = true;
            return Collision::Skip;
        }
        if (a == ShellUi::Answer::Cancel) {
            error = SHERR_CANCELLED;
            return Collision::Stop;
        }
    }
    // A read-only file is replaced like any other: the new file is renamed over it, so the
    // folder's permission decides, not the file's.
    return Collision::Go;
}

} // namespace platform::shell
