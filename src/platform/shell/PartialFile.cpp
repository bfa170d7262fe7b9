#include "platform/shell/PartialFile.h"

#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::shell {

namespace {

// The marker every partial name starts with, then a random part: the name is not tied to the
// process that made it, and it is hidden and of a fixed length whatever the target's name.
const QByteArray kMarker = ".partial-copy-";
constexpr int kNameTries = 16;

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// Earlier copies named the partial file after its target and their process: "<name>.partial-
// copy-<pid>-<n>", and a link "<name>.partial-link".
bool isEarlierPartialName(const QByteArray& name) {
    if (name.endsWith(".partial-link"))
        return true;
    const qsizetype at = name.lastIndexOf(".partial-copy-");
    if (at <= 0)
        return false;
    const QByteArray rest = name.mid(at + 14);
    const qsizetype dash = rest.indexOf('-');
    bool pid = false;
    bool attempt = false;
    rest.left(dash).toUInt(&pid);
    rest.mid(dash + 1).toUInt(&attempt);
    return dash > 0 && pid && attempt;
}

} // namespace

bool isPartialName(const QByteArray& name) {
    return name.startsWith(kMarker) || isEarlierPartialName(name);
}

QByteArray freePartialName(int dir) {
    for (int k = 0; k < kNameTries; ++k) {
        const QByteArray name =
            kMarker + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        struct stat st {};
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            return name;
    }
    return QByteArray();
}

void removeStalePartials(int dir) {
    int error = 0;
    for (const FolderEntry& e : listFolder(dir, error)) {
        if (!isPartialName(e.name))
            continue;
        struct stat st {};
        if (::fstatat(dir, e.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // A partial link is made and renamed at once: one standing is left over.
        if (S_ISLNK(st.st_mode)) {
            ::unlinkat(dir, e.name.constData(), 0);
            continue;
        }
        if (!S_ISREG(st.st_mode))
            continue;
        // A file that a copy is writing is locked by it (this copy's own included, since the
        // lock belongs to the writer's open file): only a file nobody holds is removed.
        UniqueFd fd(
            ::openat(dir, e.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat held {};
        if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 ||
            ::fstat(fd.get(), &held) != 0 || held.st_dev != st.st_dev || held.st_ino != st.st_ino)
            continue;
        ::unlinkat(dir, e.name.constData(), 0);
    }
}

PartialFile::~PartialFile() {
    abandon();
}

void PartialFile::abandon() {
    if (!mOpen)
        return;
    mOpen = false;
    mFd.reset();
    ::unlinkat(mDir, mWritten.constData(), 0);
}

int PartialFile::create(int dir, const QByteArray& name, mode_t mode) {
    abandon();
    mDir = dir;
    mName = name;
    mMode = mode & 0777;
    struct stat st {};
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        mReplacing = true;
    else if (errno == ENOENT)
        mReplacing = false;
    else
        return errno;
    // The partial file is an ordinary named file: an unnamed one (O_TMPFILE) costs ext4 a scan
    // of the recently freed inodes each time, which made a pack of many small files several
    // times slower to install than cp. It is readable by its owner while it is written, so that
    // a later copy can take its lock.
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kNameTries; ++attempt) {
        mWritten = kMarker + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        fd = ::openat(dir, mWritten.constData(), kCreateFlags, mMode | S_IRUSR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return errno;
    mFd.reset(fd);
    mOpen = true;
    // Held until the file is closed (a file system without locks: a later copy leaves it be).
    ::flock(fd, LOCK_EX | LOCK_NB);
    return 0;
}

int PartialFile::commit() {
    if (!mOpen)
        return EBADF;
    // The owner's read permission, given for the lock, is taken away again where the mode has
    // none (the umask already applied).
    struct stat st {};
    if ((mMode & S_IRUSR) == 0 && ::fstat(mFd.get(), &st) == 0)
        ::fchmod(mFd.get(), st.st_mode & 0777 & ~S_IRUSR);
    // The lock stays on a second descriptor of the same open file until the file has its name:
    // closing one descriptor reports what the disk refused late, and keeps the lock.
    UniqueFd lock(::fcntl(mFd.get(), F_DUPFD_CLOEXEC, 0));
    const int closed = mFd.close();
    if (closed != 0) {
        abandon();
        return closed;
    }
    const int e =
        mReplacing
            ? (::renameat(mDir, mWritten.constData(), mDir, mName.constData()) == 0 ? 0 : errno)
            : renameNoReplace(mDir, mWritten.constData(), mDir, mName.constData());
    if (e != 0) {
        mOpen = true; // the written file is still there: removed
        abandon();
        return e;
    }
    mOpen = false;
    return 0;
}

} // namespace platform::shell
