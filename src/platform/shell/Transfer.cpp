// Copy and move: the list's items paired with their targets, then each item copied (folders with
// everything in them) or moved.
#include "platform/shell/Engine.h"

#include "platform/shell/ItemList.h"
#include "platform/shell/PartialFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::shell {

namespace {

constexpr qint64 kChunk = 1 << 20; // bytes read and written at a time
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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
    const int flags = at.followLast ? (kFolderFlags & ~O_NOFOLLOW) : kFolderFlags;
    out.reset(::openat(at.dir(), at.name.constData(), flags));
    if (!out.valid() && errno == ENOENT && create) {
        if (!confirmMakeDir(at.path(), error))
            return false;
        if (::mkdirat(at.dir(), at.name.constData(), 0777) != 0 && errno != EEXIST) {
            error = fail(SHERR_ACCESS_DENIED, at.path(),
                         QStringLiteral("The folder could not be created. Access is denied."));
            return false;
        }
        out.reset(::openat(at.dir(), at.name.constData(), flags));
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
            if (!locateDestination(to[k], true, dest))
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
        if (!locateDestination(to.front(), several, dest))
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
    for (const Pair& p : pairs) {
        struct stat st {};
        if (!statOf(p.source, st, false) || !S_ISDIR(st.st_mode))
            continue;
        const QByteArray src = descriptorPath(p.source.dir()) + '/' + p.source.name;
        const QByteArray dst = descriptorPath(p.target.dir()) + '/' + p.target.name;
        if (dst == src || dst.startsWith(src + '/'))
            return fail(SHERR_DEST_SUBTREE, p.source.path(),
                        QStringLiteral("The destination folder is a subfolder of the source "
                                       "folder."));
    }
    beginProgress();
    for (const Pair& p : pairs)
        mTotal += measure(p.source.dir(), p.source.name);
    for (const Pair& p : pairs) {
        const Entry source{p.source.dir(), p.source.name, p.source.folderPath};
        const Entry target{p.target.dir(), p.target.name, p.target.folderPath};
        const int32_t r =
            mOp->wFunc == FO_MOVE ? moveItem(source, target, true) : copyItem(source, target, true);
        if (r != 0 || mCancelled)
            return r;
    }
    tick(QString(), true);
    return 0;
}

int32_t Engine::copyItem(const Entry& source, Entry target, bool topLevel) {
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
        return copyFile(source, st, target);
    // A named pipe, socket or device is never opened: reading one could wait for ever.
    return fail(SHERR_ACCESS_DENIED, source.path(), notRegular(st));
}

int32_t Engine::copyFolder(const Entry& source, Entry target, bool topLevel) {
    struct stat existing {};
    bool exists =
        ::fstatat(target.dir, target.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    // An item copied onto an existing name gets a new name with RenameOnCollision, a folder as
    // a file (as a move does); without it a folder merges into the folder that is there.
    if (exists && (!S_ISDIR(existing.st_mode) || (topLevel && flag(FOF_RENAMEONCOLLISION)))) {
        if (!flag(FOF_RENAMEONCOLLISION))
            return fail(SHERR_ALREADY_EXISTS, target.path(), reasonFor(EEXIST));
        target.name = collisionName(target.dir, target.name, true);
        exists = false;
    }
    if (!exists && ::mkdirat(target.dir, target.name.constData(), 0777) != 0)
        return fail(codeFor(errno ? errno : EACCES), target.path(),
                    QStringLiteral("The folder could not be created. ") + reasonFor(EACCES));
    mDone += 1;
    // Both folders are held open from here on: whatever replaces them by name meanwhile, the
    // copy reads from and writes into these two.
    UniqueFd in(::openat(source.dir, source.name.constData(), kFolderFlags));
    if (!in.valid())
        return fail(SHERR_ACCESS_DENIED, source.path(), cannotRead());
    UniqueFd out(::openat(target.dir, target.name.constData(), kFolderFlags));
    if (!out.valid()) {
        const int e = errno;
        return fail(e == ELOOP ? SHERR_ACCESS_DENIED : codeFor(e), target.path(),
                    e == ELOOP ? linkRefusal() : reasonFor(e));
    }
    if (!tick(source))
        return SHERR_CANCELLED;
    int error = 0;
    const std::vector<QByteArray> names = listFolder(in.get(), error);
    if (error != 0)
        return fail(SHERR_ACCESS_DENIED, source.path(), cannotRead());
    const QString sourcePath = source.path();
    const QString targetPath = target.path();
    for (const QByteArray& name : names) {
        const int32_t r =
            copyItem(Entry{in.get(), name, sourcePath}, Entry{out.get(), name, targetPath}, false);
        if (r != 0 || mCancelled)
            return r;
    }
    return 0;
}

// A file that is replaced is written beside its target and renamed over it only when complete
// (PartialFile), so a failed or cancelled copy leaves the old file as it was; a new file that
// fails is removed again. The data moves inside the kernel (copy_file_range) where the file
// system allows it, else through a buffer.
int32_t Engine::copyFile(const Entry& source, const struct stat& st, const Entry& target) {
    Entry to = target;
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
    // Opened without following a link and without waiting: a pipe put in its place since the
    // look above is found by the check below, not read.
    UniqueFd in(::openat(source.dir, source.name.constData(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.valid())
        return fail(SHERR_ACCESS_DENIED, source.path(), cannotRead());
    struct stat now {};
    if (::fstat(in.get(), &now) != 0)
        return fail(SHERR_ACCESS_DENIED, source.path(), cannotRead());
    if (!S_ISREG(now.st_mode))
        return fail(SHERR_ACCESS_DENIED, source.path(), notRegular(now));
    PartialFile out;
    if (const int e = out.create(to.dir, to.name))
        return fail(SHERR_ACCESS_DENIED, to.path(), reasonFor(e == EEXIST ? EACCES : e));
    if (const int32_t r = copyData(in.get(), out.fd(), source, to))
        return r;
    if (now.st_size == 0)
        mDone += 1;
    // The source's permissions (the owner may always read and write the copy) and its time of
    // last change.
    ::fchmod(out.fd(), (now.st_mode & 07777) | S_IRUSR | S_IWUSR);
    const struct timespec times[2] = {{0, UTIME_OMIT}, now.st_mtim};
    ::futimens(out.fd(), times);
    if (out.replacing() && !trashReplaced(to, error))
        return error;
    if (const int e = out.commit())
        return fail(codeFor(e), to.path(), reasonFor(e));
    return 0;
}

int32_t Engine::copyData(int in, int out, const Entry& source, const Entry& target) {
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        ssize_t n = -1;
        if (kernelCopy) {
            n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(kChunk), 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                          errno == EOPNOTSUPP || errno == EBADF)) {
                kernelCopy = false;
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
            if (buffer.empty())
                buffer.resize(static_cast<std::size_t>(kChunk));
            n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(SHERR_GENERAL, source.path(), cannotRead());
            for (ssize_t written = 0; written < n;) {
                const ssize_t w =
                    ::write(out, buffer.data() + written, static_cast<std::size_t>(n - written));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return fail(SHERR_GENERAL, target.path(), reasonFor(w < 0 ? errno : ENOSPC));
                written += w;
            }
        }
        if (n == 0)
            return 0;
        mDone += n;
        if (n == kChunk && !tick(source.path()))
            return SHERR_CANCELLED;
    }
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
    const QByteArray temp = target.name + ".partial-link";
    ::unlinkat(target.dir, temp.constData(), 0);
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
        UniqueFd in(::openat(source.dir, source.name.constData(), kFolderFlags));
        UniqueFd out(::openat(target.dir, target.name.constData(), kFolderFlags));
        if (!in.valid() || !out.valid())
            return fail(codeFor(errno), source.path(), reasonFor(errno));
        int error = 0;
        const QString sourcePath = source.path();
        const QString targetPath = target.path();
        for (const QByteArray& name : listFolder(in.get(), error)) {
            const int32_t r = moveItem(Entry{in.get(), name, sourcePath},
                                       Entry{out.get(), name, targetPath}, false);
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
        target.name = collisionName(target.dir, target.name, true);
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
    const int32_t r = copyItem(source, target, false);
    mFlags = saved;
    if (r != 0 || mCancelled)
        return r;
    return removeTree(source);
}

} // namespace platform::shell
