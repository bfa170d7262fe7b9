// Copy and move: the list's items paired with their targets, then each item copied (folders with
// everything in them) or moved.
#include "platform/shell/Engine.h"

#include "platform/shell/FreeSpace.h"
#include "platform/shell/ItemList.h"
#include "platform/shell/PartialFile.h"

#include <QFile>
#include <QLocale>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform::shell {

namespace {

constexpr qint64 kChunk = 1 << 20; // bytes read and written at a time

const QString& cannotRead() {
    static const QString text = QStringLiteral("Cannot read from the source file or disk.");
    return text;
}

bool statOf(const Location& at, struct stat& st, bool followLast) {
    return ::fstatat(at.dir(), at.name.constData(), &st,
                     followLast && at.followLast ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

bool isFolder(const Location& at) {
    struct stat st {};
    return statOf(at, st, true) && S_ISDIR(st.st_mode);
}

QString notRegular(const struct stat& st) {
    const char* what = S_ISFIFO(st.st_mode)                         ? "a named pipe"
                       : S_ISSOCK(st.st_mode)                       ? "a socket"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "not a file";
    return QStringLiteral("It is %1, not a file or folder, so it is not copied.")
        .arg(QLatin1String(what));
}

} // namespace

bool Engine::openFolder(const Location& at, bool create, UniqueFd& out, int32_t& error) {
    out.reset(openFolderAt(at.dir(), at.name.constData(), at.followLast));
    if (!out.valid() && errno == ENOENT && create) {
        if (!confirmMakeDir(at.path(), error))
            return false;
        if (::mkdirat(at.dir(), at.name.constData(), 0777) != 0 && errno != EEXIST) {
            error = fail(SHERR_ACCESS_DENIED, at.path(),
                         QStringLiteral("The folder could not be created. Access is denied."));
            return false;
        }
        out.reset(openFolderAt(at.dir(), at.name.constData(), at.followLast));
    }
    if (out.valid())
        return true;
    const int e = errno;
    error = e == ELOOP ? fail(SHERR_ACCESS_DENIED, at.path(), linkRefusal())
                       : fail(codeFor(e), at.path(), reasonFor(e));
    return false;
}

int32_t Engine::runTransfer(const QStringList& from, const QStringList& to) {
    if (to.isEmpty())
        return fail(SHERR_INVALID_PARAMETER, from.front(),
                    QStringLiteral("No destination was given."));
    // A move takes its items away, so they must lie where the operation may delete.
    const Access sourceAccess = mOp->wFunc == FO_MOVE ? Access::Write : Access::Read;
    int32_t error = 0;
    for (const QString& d : to)
        if (refusedText(d, false, error))
            return error;
    // A destination whose folders are missing: they are made when `make` allows (after the
    // question that the flags ask for).
    const auto locateDestination = [&](const QString& text, bool make, Location& out) {
        Location probe;
        QString refusal;
        if (make && mGate.locate(text, Access::Write, false, probe, refusal) == ENOENT &&
            !confirmMakeDir(text, error))
            return false;
        return locate(text, Access::Write, make, out, error);
    };

    // What the sources hold, measured before anything is made at the destination: a tree nested
    // too deep, or a copy too large for the destination's file system, is refused with nothing
    // done.
    const auto measured = [&](const std::vector<Location>& sources, const Location& dest) {
        qint64 need = 0;
        for (const Location& s : sources) {
            Extent extent;
            if (!measure(s, extent, error))
                return false;
            mTotal = addCapped(mTotal, extent.progress);
            need = addCapped(need, extent.disk);
        }
        return mOp->wFunc != FO_COPY || roomForCopy(dest, need, error);
    };

    std::vector<Pair> pairs;
    const auto pairInto = [&](const std::vector<Location>& sources, const Location& dest) {
        auto folder = std::make_shared<UniqueFd>();
        if (!openFolder(dest, true, *folder, error))
            return false;
        for (const Location& s : sources)
            pairs.push_back({s, Location{folder, s.name, dest.path(), false}});
        return true;
    };
    if (flag(FOF_MULTIDESTFILES) && to.size() > 1) {
        if (to.size() != from.size())
            return fail(SHERR_INVALID_PARAMETER, from.front(),
                        QStringLiteral("The number of destinations does not match."));
        for (qsizetype k = 0; k < from.size(); ++k) {
            std::vector<Location> sources;
            bool wildcard = false;
            if (!expand(from[k], sourceAccess, sources, wildcard, error))
                return error;
            Location dest;
            if (!locateDestination(to[k], true, dest) || !measured(sources, dest))
                return error;
            if (wildcard || isFolder(dest)) {
                if (!pairInto(sources, dest))
                    return error;
            } else {
                for (const Location& s : sources)
                    pairs.push_back({s, dest});
            }
        }
    } else {
        std::vector<Location> sources;
        bool anyWildcard = false;
        for (const QString& entry : from) {
            bool wildcard = false;
            if (!expand(entry, sourceAccess, sources, wildcard, error))
                return error;
            anyWildcard = anyWildcard || wildcard;
        }
        const bool several = anyWildcard || from.size() > 1;
        Location dest;
        if (!locateDestination(to.front(), several, dest) || !measured(sources, dest))
            return error;
        if (several || isFolder(dest)) {
            struct stat st {};
            if (!isFolder(dest) && statOf(dest, st, false))
                return S_ISLNK(st.st_mode)
                           ? fail(SHERR_ACCESS_DENIED, dest.path(), linkRefusal())
                           : fail(SHERR_ALREADY_EXISTS, dest.path(), reasonFor(EEXIST));
            if (!pairInto(sources, dest))
                return error;
        } else {
            for (const Location& s : sources)
                pairs.push_back({s, dest});
        }
    }
    for (const Pair& p : pairs)
        if (const int32_t refused = refuseOntoItself(p.source, p.target))
            return refused;
    beginProgress();
    for (const Pair& p : pairs) {
        const Entry source{p.source.dir(), p.source.name, p.source.folderPath, p.source.type};
        const Entry target{p.target.dir(), p.target.name, p.target.folderPath};
        const int32_t r =
            mOp->wFunc == FO_MOVE ? moveItem(source, target, true) : copyTree(source, target, true);
        if (r != 0 || mCancelled)
            return r;
    }
    tick(QString(), true);
    return 0;
}

// The files of a copy need their size on disk at `dest`'s file system. Files that the copy
// replaces are counted in full: each new file is written beside the one it replaces.
bool Engine::roomForCopy(const Location& dest, qint64 need, int32_t& error) {
    const qint64 free = freeSpaceAt(dest.dir());
    if (free < 0 || need <= free)
        return true;
    const QLocale c = QLocale::c();
    error = fail(SHERR_DISK_FULL, dest.path(),
                 QStringLiteral("There is not enough space on the disk. The copy needs %1, and "
                                "%2 is free.")
                     .arg(c.formattedDataSize(need, 1), c.formattedDataSize(free, 1)));
    return false;
}

// The walk: each folder made and entered by copyFolder, its items copied in turn, then left.
struct Engine::CopyWalk {
    FolderChain source;
    FolderChain target;
    std::vector<WalkLevel> levels;
};

int32_t Engine::copyTree(const Entry& source, const Entry& target, bool topLevel) {
    CopyWalk walk{
        FolderChain(source.dir, source.folder), FolderChain(target.dir, target.folder), {}};
    CopyWalk* const outer = std::exchange(mCopyWalk, &walk);
    int32_t r = copyItem(source, target, topLevel);
    while (r == 0 && !mCancelled && !walk.levels.empty()) {
        WalkLevel& level = walk.levels.back();
        if (level.next == level.names.size()) {
            walk.levels.pop_back();
            walk.source.leave();
            walk.target.leave();
            continue;
        }
        const FolderEntry e = level.names[level.next++];
        const int in = walk.source.current();
        if (in < 0) {
            r = fail(SHERR_ACCESS_DENIED, walk.source.path(),
                     errno == ESTALE ? replacedReason() : cannotRead());
            break;
        }
        const int out = walk.target.current();
        if (out < 0) {
            const int why = errno;
            r = fail(codeFor(why), walk.target.path(),
                     why == ESTALE ? replacedReason() : reasonFor(why));
            break;
        }
        r = copyItem(Entry{in, e.name, walk.source.path(), e.type},
                     Entry{out, e.name, walk.target.path()}, false);
    }
    mCopyWalk = outer;
    return r;
}

int32_t Engine::copyItem(const Entry& source, Entry target, bool topLevel) {
    // The listing says what most items are; a regular file is checked where it is opened, a
    // folder where it is opened as one.
    if (source.type == DT_REG)
        return tick(source) ? copyFile(source, target) : SHERR_CANCELLED;
    if (source.type == DT_DIR)
        return copyFolder(source, std::move(target), topLevel);
    struct stat st {};
    if (::fstatat(source.dir, source.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(SHERR_ACCESS_DENIED, source.path(), cannotRead());
    if (S_ISDIR(st.st_mode))
        return copyFolder(source, std::move(target), topLevel);
    if (!tick(source))
        return SHERR_CANCELLED;
    if (S_ISLNK(st.st_mode))
        return copyLink(source, st, std::move(target));
    if (S_ISREG(st.st_mode))
        return copyFile(source, target);
    // A named pipe, socket or device is never opened: reading one could wait for ever.
    return fail(SHERR_ACCESS_DENIED, source.path(), notRegular(st));
}

int32_t Engine::copyFolder(const Entry& source, Entry target, bool topLevel) {
    if (!mCopyWalk)
        return copyTree(source, target, topLevel);
    struct stat existing {};
    bool exists =
        ::fstatat(target.dir, target.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    // An item copied onto an existing name gets a new name with RenameOnCollision, a folder as
    // a file (as a move does); without it a folder merges into the folder that is there.
    if (exists && (!S_ISDIR(existing.st_mode) || (topLevel && flag(FOF_RENAMEONCOLLISION)))) {
        if (!flag(FOF_RENAMEONCOLLISION))
            return fail(SHERR_ALREADY_EXISTS, target.path(), reasonFor(EEXIST));
        if (int32_t error = 0; !takeCollisionName(target, true, error))
            return error;
        exists = false;
    }
    if (mCopyWalk->target.pathLengthOf(target.name) > kLongestPath ||
        mCopyWalk->source.pathLengthOf(source.name) > kLongestPath)
        return fail(SHERR_PATH_TOO_DEEP, source.path(), tooDeepReason());
    if (!exists && ::mkdirat(target.dir, target.name.constData(), 0777) != 0)
        return fail(codeFor(errno ? errno : EACCES), target.path(),
                    QStringLiteral("The folder could not be created. ") + reasonFor(EACCES));
    mDone += 1;
    // Both folders are held open from here on: whatever replaces them by name meanwhile, the
    // copy reads from and writes into these two.
    UniqueFd in(openFolderAt(source.dir, source.name.constData()));
    if (!in.valid())
        return fail(SHERR_ACCESS_DENIED, source.path(), cannotRead());
    UniqueFd out(openFolderAt(target.dir, target.name.constData()));
    if (!out.valid()) {
        const int e = errno;
        return fail(e == ELOOP ? SHERR_ACCESS_DENIED : codeFor(e), target.path(),
                    e == ELOOP ? linkRefusal() : reasonFor(e));
    }
    if (!tick(source))
        return SHERR_CANCELLED;
    int error = 0;
    std::vector<FolderEntry> names = listing(in.get(), error);
    if (error != 0)
        return fail(SHERR_ACCESS_DENIED, source.path(), cannotRead());
    mCopyWalk->source.enter(std::move(in), source.name);
    mCopyWalk->target.enter(std::move(out), target.name);
    mCopyWalk->levels.push_back({std::move(names)});
    return 0;
}

// Every file is written beside its target without its final name and given it only when complete
// (PartialFile), so a failed, cancelled or killed copy leaves the old file as it was, or no file at
// the name. The data moves inside the kernel (copy_file_range) where the file system allows it,
// else through a buffer.
int32_t Engine::copyFile(const Entry& source, const Entry& target) {
    // Opened without following a link and without waiting: a pipe found here (put in place of
    // the file since the folder was listed) is reported by the check below, never read.
    UniqueFd in(::openat(source.dir, source.name.constData(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // A link or a folder in the place of what the listing called a file is taken as what it is
    // now (once: the look is not repeated for the same item).
    const bool listed = source.type == DT_REG;
    if (!in.valid()) {
        if (listed && errno == ELOOP)
            return copyItem(Entry{source.dir, source.name, source.folder}, target, false);
        return fail(SHERR_ACCESS_DENIED, source.path(), cannotRead());
    }
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return fail(SHERR_ACCESS_DENIED, source.path(), cannotRead());
    if (listed && S_ISDIR(st.st_mode))
        return copyItem(Entry{source.dir, source.name, source.folder}, target, false);
    if (!S_ISREG(st.st_mode))
        return fail(SHERR_ACCESS_DENIED, source.path(), notRegular(st));
    // The copy has the source's permission bits alone, under the umask: no set-user-id,
    // set-group-id or sticky bit comes along from a pack.
    const mode_t mode = st.st_mode & 0777;
    Entry to = target;
    removeStalePartialsOnce(to);
    PartialFile out;
    // Something standing at the name (or RenameOnCollision, which looks first) goes through the
    // collision rules.
    const bool empty = st.st_size == 0;
    int e = flag(FOF_RENAMEONCOLLISION) ? EEXIST : out.create(to.dir, to.name, mode, empty);
    if (e == EEXIST || (e == 0 && out.replacing())) {
        const QByteArray wanted = to.name;
        int32_t error = 0;
        switch (resolveCollision(source, st, to, error)) {
        case Collision::Skip:
            mDone += qMax<qint64>(1, st.st_size);
            return 0;
        case Collision::Stop:
            return error;
        case Collision::Go:
            break;
        }
        // Past the collision rules a file is written beside its target, empty or not: renamed
        // over the one in the way, or to its new name.
        e = to.name == wanted && e == 0 ? 0 : out.create(to.dir, to.name, mode, false);
    }
    if (e != 0)
        return fail(SHERR_ACCESS_DENIED, to.path(), reasonFor(e == EEXIST ? EACCES : e));
    if (const int32_t r = copyData(in.get(), out.fd(), st, source, to))
        return r;
    if (st.st_size == 0)
        mDone += 1;
    // The source's time of last change.
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ::futimens(out.fd(), times);
    int32_t error = 0;
    if (out.replacing() && !trashReplaced(to, error))
        return error;
    if (const int e2 = out.commit())
        return fail(codeFor(e2), to.path(), reasonFor(e2));
    return 0;
}

// Copies the `st.st_size` bytes the source held when it was opened, the stretches of data only:
// the holes of a sparse file stay holes in the copy, which then takes no more room on the disk
// than the source.
int32_t Engine::copyData(int in, int out, const struct stat& st, const Entry& source,
                         const Entry& target) {
    qint64 end = st.st_size;
    // A file with as many blocks as bytes has no holes: copied as one stretch without a look.
    const bool sparse = qint64(st.st_blocks) * 512 < end;
    qint64 at = 0;
    while (at < end) {
        qint64 from = sparse ? ::lseek(in, at, SEEK_DATA) : at;
        qint64 to = end;
        if (from < 0 && errno == ENXIO) {
            // Only a hole from here on (or the file is shorter now): the copy ends there too.
            struct stat now {};
            if (::fstat(in, &now) == 0)
                end = qMin(end, qMax(at, qint64(now.st_size)));
            break;
        }
        if (from < 0) {
            from = at; // holes not known here: everything is data
        } else if (sparse) {
            const qint64 hole = ::lseek(in, from, SEEK_HOLE);
            to = hole < from ? end : qMin(end, hole);
        }
        if (from >= end)
            break;
        mDone += from - at;
        qint64 copied = 0;
        if (const int32_t r = copyRange(in, out, from, to - from, copied, source, target))
            return r;
        at = from + copied;
        if (copied < to - from) {
            end = at; // the source became shorter meanwhile: what it holds now is copied
            break;
        }
    }
    // A hole at the end is made by the length alone.
    if (at < end) {
        mDone += end - at;
        if (::ftruncate(out, end) != 0)
            return fail(SHERR_GENERAL, target.path(), reasonFor(errno));
    }
    return 0;
}

// Copies `length` bytes at `offset` of `in` to the same place of `out`; `copied` says how many
// there were (fewer when the source ended before).
int32_t Engine::copyRange(int in, int out, qint64 offset, qint64 length, qint64& copied,
                          const Entry& source, const Entry& target) {
    copied = 0;
    while (copied < length) {
        const std::size_t want = static_cast<std::size_t>(qMin<qint64>(kChunk, length - copied));
        off_t inAt = offset + copied;
        off_t outAt = inAt;
        ssize_t n = -1;
        if (mKernelCopy) {
            n = ::copy_file_range(in, &inAt, out, &outAt, want, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                          errno == EOPNOTSUPP || errno == EBADF)) {
                mKernelCopy = false; // the buffered copy goes on from here
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                // A failure reading the source or writing the copy: told apart as the buffered
                // path does.
                const int e = errno;
                if (e == EIO)
                    return fail(SHERR_GENERAL, source.path(), cannotRead());
                return fail(SHERR_GENERAL, target.path(), reasonFor(e));
            }
        } else {
            if (mBuffer.empty())
                mBuffer.resize(static_cast<std::size_t>(kChunk));
            n = ::pread(in, mBuffer.data(), want, inAt);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(SHERR_GENERAL, source.path(), cannotRead());
            for (ssize_t written = 0; written < n;) {
                const ssize_t w = ::pwrite(out, mBuffer.data() + written,
                                           static_cast<std::size_t>(n - written), outAt + written);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return fail(SHERR_GENERAL, target.path(), reasonFor(w < 0 ? errno : ENOSPC));
                written += w;
            }
        }
        if (n == 0)
            return 0;
        copied += n;
        mDone += n;
        if (n == kChunk && !tick(source.path()))
            return SHERR_CANCELLED;
    }
    return 0;
}

void Engine::removeStalePartialsOnce(const Entry& target) {
    // The folder of the previous file is the same one again as a rule: known without a look.
    if (target.dir == mSweptDir && target.folder == mSweptFolder)
        return;
    mSweptDir = target.dir;
    mSweptFolder = target.folder;
    struct stat st {};
    if (::fstat(target.dir, &st) == 0 && mSwept.insert({st.st_dev, st.st_ino}).second)
        removeStalePartials(target.dir);
}

// A symbolic link is copied as a link, never followed.
int32_t Engine::copyLink(const Entry& source, const struct stat& st, Entry target) {
    int32_t error = 0;
    switch (resolveCollision(source, st, target, error)) {
    case Collision::Skip:
        mDone += 1;
        return 0;
    case Collision::Stop:
        return error;
    case Collision::Go:
        break;
    }
    // The link's own text, relative or not, as it is written.
    QByteArray text(4096, '\0');
    const ssize_t n = ::readlinkat(source.dir, source.name.constData(), text.data(),
                                   static_cast<std::size_t>(text.size()));
    if (n < 0)
        return fail(codeFor(errno), source.path(), reasonFor(errno));
    text.truncate(n);
    if (!trashReplaced(target, error))
        return error;
    // Made under a partial name and renamed into place, as a file is.
    removeStalePartialsOnce(target);
    const QByteArray temp = freePartialName(target.dir);
    if (temp.isEmpty())
        return fail(SHERR_ACCESS_DENIED, target.path(), reasonFor(EEXIST));
    if (::symlinkat(text.constData(), target.dir, temp.constData()) != 0 ||
        ::renameat(target.dir, temp.constData(), target.dir, target.name.constData()) != 0) {
        const int e = errno;
        ::unlinkat(target.dir, temp.constData(), 0);
        return fail(codeFor(e), target.path(), reasonFor(e ? e : EACCES));
    }
    mDone += 1;
    return 0;
}

// RenameOnCollision renames any item that lands on an existing name, a folder included; without
// it a folder merges into the folder that is there.
int32_t Engine::moveItem(const Entry& source, Entry target, bool) {
    if (!tick(source))
        return SHERR_CANCELLED;
    struct stat st {};
    if (::fstatat(source.dir, source.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(codeFor(errno), source.path(), reasonFor(errno));
    struct stat existing {};
    const bool exists =
        ::fstatat(target.dir, target.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    const bool folder = S_ISDIR(st.st_mode);
    if (folder && exists && S_ISDIR(existing.st_mode) && !flag(FOF_RENAMEONCOLLISION)) {
        // Merge into the folder that is there already.
        UniqueFd in(openFolderAt(source.dir, source.name.constData()));
        UniqueFd out(openFolderAt(target.dir, target.name.constData()));
        if (!in.valid() || !out.valid())
            return fail(codeFor(errno), source.path(), reasonFor(errno));
        int error = 0;
        const QString sourcePath = source.path();
        const QString targetPath = target.path();
        for (const FolderEntry& e : listFolder(in.get(), error)) {
            const int32_t r = moveItem(Entry{in.get(), e.name, sourcePath, e.type},
                                       Entry{out.get(), e.name, targetPath}, false);
            if (r != 0 || mCancelled)
                return r;
        }
        ::unlinkat(source.dir, source.name.constData(), AT_REMOVEDIR);
        return 0;
    }
    int32_t error = 0;
    if (!folder) {
        switch (resolveCollision(source, st, target, error)) {
        case Collision::Skip:
            return 0;
        case Collision::Stop:
            return error;
        case Collision::Go:
            break;
        }
    } else if (exists) {
        if (!flag(FOF_RENAMEONCOLLISION))
            return fail(SHERR_ALREADY_EXISTS, target.path(), reasonFor(EEXIST));
        if (!takeCollisionName(target, true, error))
            return error;
    }
    if (!folder && !trashReplaced(target, error))
        return error;
    if (::renameat(source.dir, source.name.constData(), target.dir, target.name.constData()) == 0) {
        mDone += 1;
        return 0;
    }
    if (errno != EXDEV)
        return fail(codeFor(errno), source.path(), reasonFor(errno));
    // Another file system: copy, then remove the source.
    const uint16_t saved = mFlags;
    mFlags |= FOF_NOCONFIRMATION; // the question has been answered above
    const int32_t r = copyTree(source, target, false);
    mFlags = saved;
    if (r != 0 || mCancelled)
        return r;
    return removeTree(source);
}

} // namespace platform::shell
