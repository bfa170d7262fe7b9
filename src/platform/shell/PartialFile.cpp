#include "platform/shell/PartialFile.h"

#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <cstdio>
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

std::atomic<bool> gUnnamedAllowed{true};
// Whether linkat with AT_EMPTY_PATH names a file here: it needs CAP_DAC_READ_SEARCH, which a
// desktop user does not have (the kernel then answers ENOENT), and the first refusal says so for
// the rest of the run.
std::atomic<bool> gLinkEmptyPath{true};

// An unnamed file is linked into place by its descriptor: directly (AT_EMPTY_PATH) where the
// process may, else through its /proc/self/fd entry. Without /proc, files are written under
// partial names.
bool linkByDescriptor() {
    static const bool available = ::faccessat(AT_FDCWD, "/proc/self/fd", X_OK, 0) == 0;
    return available;
}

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

void removeStalePartials(int dir,
                         const std::function<void(int dir, const QByteArray& name)>& removeFolder) {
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
        const bool folder = S_ISDIR(st.st_mode);
        if (!S_ISREG(st.st_mode) && !(folder && e.name.startsWith(kMarker)))
            continue;
        // A file or folder that a copy is writing is locked by it (this copy's own included,
        // since the lock belongs to the writer's open file): only one nobody holds is removed.
        UniqueFd fd(folder ? openFolderAt(dir, e.name.constData())
                           : ::openat(dir, e.name.constData(),
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat held {};
        if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 ||
            ::fstat(fd.get(), &held) != 0 || held.st_dev != st.st_dev || held.st_ino != st.st_ino)
            continue;
        if (folder)
            removeFolder(dir, e.name);
        else
            ::unlinkat(dir, e.name.constData(), 0);
    }
}

bool removeUnheldPartialFolder(
    int dir, const QByteArray& name,
    const std::function<void(int dir, const QByteArray& name)>& removeFolder) {
    struct stat st {};
    if (!name.startsWith(kMarker) || name.contains('/'))
        return false;
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return false;
    UniqueFd fd(openFolderAt(dir, name.constData()));
    struct stat held {};
    if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &held) != 0 ||
        held.st_dev != st.st_dev || held.st_ino != st.st_ino)
        return false;
    removeFolder(dir, name);
    return ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

PartialFile::~PartialFile() {
    abandon();
}

void choosePartialWay(PartialWay way) {
    gUnnamedAllowed.store(way != PartialWay::Named, std::memory_order_relaxed);
    gLinkEmptyPath.store(way == PartialWay::Best, std::memory_order_relaxed);
}

void PartialFile::abandon() {
    if (!mOpen)
        return;
    mOpen = false;
    mFd.reset();
    if (!mWritten.isEmpty() || mAtName)
        ::unlinkat(mDir, mAtName ? mName.constData() : mWritten.constData(), 0);
    mWritten.clear();
    mAtName = false;
}

int PartialFile::create(int dir, const QByteArray& name, mode_t mode, bool atName) {
    abandon();
    mDir = dir;
    mName = name;
    mMode = mode & 0777;
    if (atName) {
        const int fd = ::openat(dir, name.constData(), kCreateFlags, mMode);
        if (fd < 0)
            return errno;
        mFd.reset(fd);
        mOpen = true;
        mAtName = true;
        mReplacing = false;
        return 0;
    }
    struct stat st {};
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        mReplacing = true;
    else if (errno == ENOENT)
        mReplacing = false;
    else
        return errno;
    if (gUnnamedAllowed.load(std::memory_order_relaxed) && linkByDescriptor()) {
        const int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mMode);
        if (fd >= 0) {
            mFd.reset(fd);
            mOpen = true;
            return 0;
        }
        // EISDIR: a system without unnamed files; EOPNOTSUPP: a file system without them.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
    }
    return createNamed();
}

int PartialFile::createNamed() {
    // It is readable by its owner while it is written, so that a later copy can take its lock.
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kNameTries; ++attempt) {
        mWritten = kMarker + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        fd = ::openat(mDir, mWritten.constData(), kCreateFlags, mMode | S_IRUSR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int e = errno;
        mWritten.clear();
        return e;
    }
    mFd.reset(fd);
    mOpen = true;
    // Held until the file is closed (a file system without locks: a later copy leaves it be).
    ::flock(fd, LOCK_EX | LOCK_NB);
    return 0;
}

int PartialFile::commit() {
    if (!mOpen)
        return EBADF;
    if (mAtName) {
        const int closed = mFd.close();
        if (closed != 0) {
            abandon();
            return closed;
        }
        mOpen = false;
        mAtName = false;
        return 0;
    }
    if (mWritten.isEmpty())
        return commitUnnamed();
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
        abandon(); // the written file is still there: removed
        return e;
    }
    mOpen = false;
    mWritten.clear();
    return 0;
}

// The unnamed file is linked by its descriptor. A new file takes its name only where nothing
// stands (linkat never replaces); a file that replaces another is linked under a partial name,
// locked first so that no other copy takes it for a left-over, and renamed over the old one.
int PartialFile::commitUnnamed() {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", mFd.get());
    const auto link = [&](const QByteArray& to) {
        if (gLinkEmptyPath.load(std::memory_order_relaxed)) {
            if (::linkat(mFd.get(), "", mDir, to.constData(), AT_EMPTY_PATH) == 0)
                return 0;
            if (errno != ENOENT && errno != EPERM)
                return errno;
            gLinkEmptyPath.store(false, std::memory_order_relaxed);
        }
        return ::linkat(AT_FDCWD, self, mDir, to.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    };
    int e = 0;
    if (!mReplacing) {
        e = link(mName);
    } else {
        ::flock(mFd.get(), LOCK_EX | LOCK_NB);
        e = EEXIST;
        for (int attempt = 0; e == EEXIST && attempt < kNameTries; ++attempt) {
            const QByteArray name =
                kMarker + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
            e = link(name);
            if (e == 0)
                mWritten = name;
        }
        if (e == 0 && ::renameat(mDir, mWritten.constData(), mDir, mName.constData()) != 0)
            e = errno;
        else if (e == 0)
            mWritten.clear();
    }
    if (e != 0) {
        abandon();
        return e;
    }
    mOpen = false;
    // A file system that reports a failed write only at the close: the file it named is taken
    // away again.
    if (const int closed = mFd.close()) {
        ::unlinkat(mDir, mName.constData(), 0);
        return closed;
    }
    return 0;
}

} // namespace platform::shell
