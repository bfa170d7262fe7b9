// The copy of one file: written beside its target without its final name (PartialFile) and given
// it when complete, its data moved inside the kernel where the file systems allow it, its holes
// kept.
#include "platform/shell/Copy.h"

#include "platform/shell/PartialFile.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform::shell {

namespace {
constexpr qint64 kChunk = 1 << 20; // bytes read and written at a time
} // namespace

const QString& cannotRead() {
    static const QString text = QStringLiteral("Cannot read from the source file or disk.");
    return text;
}

QString readFailure(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EMFILE:
    case ENFILE:
        return Reporter::reasonFor(error);
    default:
        return cannotRead();
    }
}

QString notRegular(const struct stat& st) {
    const char* what = S_ISFIFO(st.st_mode)                         ? "a named pipe"
                       : S_ISSOCK(st.st_mode)                       ? "a socket"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "not a file";
    return QStringLiteral("It is %1, not a file or folder, so it is not copied.")
        .arg(QLatin1String(what));
}

// Every file is written beside its target without its final name and given it only when complete
// (PartialFile), so a failed, cancelled or killed copy leaves the old file as it was, or no file at
// the name. The data moves inside the kernel (copy_file_range) where the file system allows it,
// else through a buffer.
int32_t Copy::copyFile(const Item& source, const Item& target) {
    // Opened without following a link and without waiting: a pipe found here (put in place of
    // the file since the folder was listed) is reported by the check below, never read.
    UniqueFd in(::openat(source.dir, source.name.constData(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // A link or a folder in the place of what the listing called a file is taken as what it is
    // now (once: the look is not repeated for the same item).
    const bool listed = source.type == DT_REG;
    if (!in.valid()) {
        const int e = errno;
        if (listed && e == ELOOP)
            return copyItem(Item{source.dir, source.name, source.folder}, target, false);
        return fail(SHERR_ACCESS_DENIED, source.path(), readFailure(e));
    }
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return fail(SHERR_ACCESS_DENIED, source.path(), cannotRead());
    if (listed && S_ISDIR(st.st_mode))
        return copyItem(Item{source.dir, source.name, source.folder}, target, false);
    if (!S_ISREG(st.st_mode))
        return refuse(SHERR_ACCESS_DENIED, source.path(), notRegular(st));
    // The copy has the source's permission bits alone, under the umask: no set-user-id,
    // set-group-id or sticky bit comes along from a pack.
    const mode_t mode = st.st_mode & 0777;
    Item to = target;
    if (!mFresh)
        removeStalePartialsOnce(to);
    PartialFile out;
    // Something standing at the name (or RenameOnCollision, which looks first) goes through the
    // collision rules. In a folder that has no final name yet, a new file is written at its own.
    const bool atName = st.st_size == 0 || mFresh;
    int e = flag(FOF_RENAMEONCOLLISION) ? EEXIST : out.create(to.dir, to.name, mode, atName);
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
        if (to.name != wanted)
            accountLost();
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
    // For the account, the file as a look at it will find it: the time as the file system
    // keeps it, the length as written. Giving it its name changes neither.
    struct stat written {};
    const bool told = mAccount && ::fstat(out.fd(), &written) == 0;
    if (mAccount && !told)
        accountLost();
    if (const int e2 = out.commit())
        return fail(codeFor(e2), to.path(), reasonFor(e2));
    if (told)
        accountItem(to.name, CopyAccount::Kind::File, written.st_size, mtimeNsOf(written));
    return 0;
}

// Copies the `st.st_size` bytes the source held when it was opened, the stretches of data only:
// the holes of a sparse file stay holes in the copy, which then takes no more room on the disk
// than the source.
int32_t Copy::copyData(int in, int out, const struct stat& st, const Item& source,
                       const Item& target) {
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
int32_t Copy::copyRange(int in, int out, qint64 offset, qint64 length, qint64& copied,
                        const Item& source, const Item& target) {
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

void Copy::removeStalePartialsOnce(const Item& target) {
    // The folder of the previous file is the same one again as a rule: known without a look.
    if (target.dir == mSweptDir && target.folder == mSweptFolder)
        return;
    mSweptDir = target.dir;
    mSweptFolder = target.folder;
    struct stat st {};
    if (::fstat(target.dir, &st) == 0 && mSwept.insert({st.st_dev, st.st_ino}).second)
        removeStalePartials(target.dir, [this](int dir, const QByteArray& name) {
            removeTree(Item{dir, name, mSweptFolder}, true);
        });
}

} // namespace platform::shell
