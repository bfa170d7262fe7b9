/*
 * Finds the user's state folder, opens named folders inside it, and replaces, reads, flushes and
 * removes single files there. REC_OpenStateFolder returns a descriptor which the caller owns and
 * passes as `dir`, so the path is resolved once and each file is then reached by its name relative
 * to that folder. The only thing kept between writes is the caller's REC_Spare, which is tied to
 * the folder it was filled in. Failures come back as errno values or as -1 with errno set, while
 * dropping a spare and flushing report nothing.
 */
#include "records/REC_StateFolder.h"

#include "platform/RegularFile.h"
#include "platform/shell/Descriptor.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using platform::shell::UniqueFd;
using platform::shell::writeAll;

namespace {

// Opens `name` in `dir` as a folder, made 0700 when missing with `make`.
int openOrMake(int dir, const QByteArray& name, bool make, bool ownOnly) {
    // EEXIST is no failure: the folder was there, or another process made it first, and the open
    // below decides whether it really is a folder.
    if (make && ::mkdirat(dir, name.constData(), 0700) != 0 && errno != EEXIST)
        return -1;
    UniqueFd fd(::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return -1;
    // Owner and mode are checked on the open descriptor, so the folder checked is the one returned
    // even if its name is moved meanwhile.
    if (make && ownOnly) {
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            return -1;
        if (st.st_uid != ::geteuid()) {
            errno = EPERM; // another user's folder is no place for this user's records
            return -1;
        }
        // The mask takes in the setuid, setgid and sticky bits: 02700 is put back to 0700 just as
        // 0755 is.
        if ((st.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0)
            return -1;
    }
    return fd.release();
}

} // namespace

QString REC_StateFolder() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base = !state.isEmpty() && QDir::isAbsolutePath(state)
                             ? state
                             : QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/quillmere"));
}

int REC_OpenStateFolder(const QByteArray& name, bool make) {
    const QString top = REC_StateFolder();
    const QByteArray path = QFile::encodeName(top);
    UniqueFd state;
    if (make) {
        // The folders above it are made as the base directory rules ask (0700), the state
        // folder itself held to 0700 and owned by this user.
        UniqueFd at(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const QList<QByteArray> names = path.split('/');
        for (qsizetype k = 0; k < names.size(); ++k) {
            if (names[k].isEmpty())
                continue;
            // cleanPath leaves no trailing slash, so the last piece is a real name:
            // "/home/u/.local/state/quillmere" splits into six pieces, the first empty, and k = 5
            // is the state folder.
            const bool last = k == names.size() - 1;
            int next = -1;
            if (last) {
                next = openOrMake(at.get(), names[k], true, true);
            } else {
                // Folders above may be links and may belong to root, as /home usually does, so an
                // existing one is opened without O_NOFOLLOW or an owner check.
                next = ::openat(at.get(), names[k].constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (next < 0 && errno == ENOENT)
                    next = openOrMake(at.get(), names[k], true, false);
            }
            if (next < 0)
                return -1;
            at.reset(next);
        }
        state = std::move(at);
    } else {
        state.reset(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!state.valid())
        return -1;
    return openOrMake(state.get(), name, make, true);
}

int REC_WriteAtomically(int dir, const QByteArray& name, const QByteArray& bytes, bool durable,
                        REC_Spare* spare) {
    QByteArray temporary;
    UniqueFd fd;
    bool filled = false;
    if (spare && spare->fd.valid()) {
        // The spare is written over from its start and cut to the new length.
        temporary = std::exchange(spare->name, {});
        fd = std::move(spare->fd);
        // The cut comes after the write: 300 new bytes over a spare of 500 leave 200 old ones at
        // the end, which ftruncate drops.
        filled = ::lseek(fd.get(), 0, SEEK_SET) == 0 && writeAll(fd.get(), bytes) &&
                 ::ftruncate(fd.get(), bytes.size()) == 0;
        if (!filled) {
            const int error = errno ? errno : EIO;
            fd.close();
            ::unlinkat(dir, temporary.constData(), 0);
            return error;
        }
    }
    // Skipped when the spare was filled. O_EXCL refuses a name already taken, and only that error
    // leads to another random name.
    for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
        temporary =
            '.' + name + ".new-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        fd.reset(::openat(dir, temporary.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid() && errno != EEXIST)
            return errno;
    }
    if (!fd.valid())
        return EEXIST;
    int error = 0;
    // `filled` keeps a spare's bytes from being written a second time after the first.
    if ((!filled && !writeAll(fd.get(), bytes)) || (durable && ::fsync(fd.get()) != 0))
        error = errno ? errno : EIO;
    // Some file systems report a failed write only at close, so this must come before the rename;
    // an earlier error is kept.
    if (fd.close() != 0 && error == 0)
        error = errno ? errno : EIO;
    if (error == 0 && spare &&
        ::renameat2(dir, temporary.constData(), dir, name.constData(), RENAME_EXCHANGE) == 0) {
        // The file replaced now lies under the temporary name: the next spare, when it is a
        // plain file of this name alone.
        UniqueFd old(
            ::openat(dir, temporary.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        // With a second hard link, refilling the spare would change the content seen under the
        // other name.
        if (old.valid() && ::fstat(old.get(), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_nlink == 1) {
            spare->name = temporary;
            spare->fd = std::move(old);
        } else {
            ::unlinkat(dir, temporary.constData(), 0);
        }
        // The new content already stands under `name`, so failing to keep the old file costs only
        // the spare.
        return 0;
    }
    // No file stood under the name (or the file system cannot exchange two names): renamed.
    if (error == 0 && ::renameat(dir, temporary.constData(), dir, name.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(dir, temporary.constData(), 0);
        return error;
    }
    return 0;
}

void REC_DropSpare(int dir, REC_Spare& spare) {
    if (!spare.fd.valid())
        return;
    spare.fd.close();
    ::unlinkat(dir, spare.name.constData(), 0);
    spare.name.clear();
}

void REC_FlushToDisk(const QByteArray& folder, const QByteArray& name) {
    const UniqueFd dir(REC_OpenStateFolder(folder, false));
    if (!dir.valid())
        return;
    const UniqueFd file(
        ::openat(dir.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // The file's content goes first, then the folder, whose own fsync makes the renamed entry
    // last.
    if (file.valid())
        ::fsync(file.get());
    ::fsync(dir.get());
}

REC_File REC_ReadFile(int dir, const QByteArray& name, qsizetype bound) {
    REC_File file;
    UniqueFd fd(::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        file.error = errno;
        return file;
    }
    // O_NONBLOCK above lets a FIFO open without waiting for a writer, and it is turned away here.
    if (!S_ISREG(st.st_mode)) {
        file.error = ENXIO;
        return file;
    }
    // Never past the bound: a file larger than it, or one that grows past it meanwhile, is too
    // large.
    platform::FileContent content = platform::readBounded(fd.get(), bound);
    if (content)
        file.bytes = std::move(*content.bytes);
    else if (content.error == EFBIG)
        file.tooLarge = true;
    else
        file.error = content.error;
    return file;
}

int REC_RemoveFile(int dir, const QByteArray& name) {
    // With flags 0 a link is removed itself, not its target, and a directory is refused.
    if (::unlinkat(dir, name.constData(), 0) != 0)
        return errno;
    return 0;
}
