#include "platform/shell/Descriptor.h"

#include "platform/shell/Openat2.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::shell {

namespace {

// One call for the whole walk where the kernel has it. -1 with errno; ENOSYS when it is not at
// hand, so the walk below is taken.
int openat2Beneath(int base, const std::vector<QByteArray>& parts) {
    QByteArray path;
    for (const QByteArray& p : parts) {
        if (!path.isEmpty())
            path += '/';
        path += p;
    }
    return openat2Folder(base, path, RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS);
}

} // namespace

void UniqueFd::reset(int fd) {
    if (mFd >= 0)
        ::close(mFd);
    mFd = fd;
}

int UniqueFd::close() {
    if (mFd < 0)
        return 0;
    const int result = ::close(std::exchange(mFd, -1));
    return result == 0 ? 0 : errno;
}

int openFolderAt(int dir, const char* name, bool follow) {
    const int fd =
        ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0 && errno == ENOTDIR && !follow) {
        struct stat st {};
        const bool link =
            ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        errno = link ? ELOOP : ENOTDIR;
    }
    return fd;
}

// The folder is read from its start through the caller's own descriptor, in large pieces: no
// second descriptor and no stream of the C library.
std::vector<FolderEntry> listFolder(int dir, int& error, ListOrder order) {
    std::vector<FolderEntry> names;
    error = 0;
    if (::lseek(dir, 0, SEEK_SET) < 0) {
        error = errno;
        return names;
    }
    constexpr std::size_t kPiece = 64 * 1024;
    // Not cleared first: the kernel fills what it returns, and a walk lists many folders.
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    for (;;) {
        const ssize_t n = ::getdents64(dir, buffer.get(), kPiece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer.get() + at);
            at += e->d_reclen;
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            names.push_back({QByteArray(name), e->d_type, static_cast<ino_t>(e->d_ino)});
        }
    }
    if (error != 0)
        names.clear();
    if (order == ListOrder::Disk)
        std::sort(names.begin(), names.end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.inode < b.inode; });
    else
        std::sort(names.begin(), names.end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return names;
}

int renameNoReplace(int dir, const char* name, int into, const char* to) {
    if (::renameat2(dir, name, into, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace rename: the name is looked at just before.
    struct stat st {};
    if (::fstatat(into, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(dir, name, into, to) == 0 ? 0 : errno;
}

bool liesWithin(int dir, const QByteArray& name, const struct stat& folder) {
    const auto same = [&](const struct stat& st) {
        return st.st_dev == folder.st_dev && st.st_ino == folder.st_ino;
    };
    struct stat st {};
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && same(st))
        return true;
    // Climbed with O_PATH descriptors: a folder above that this user may not read still counts.
    UniqueFd current(::openat(dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (int k = 0; current.valid() && k < (1 << 16); ++k) {
        if (::fstat(current.get(), &st) != 0)
            return false;
        if (same(st))
            return true;
        UniqueFd parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat up {};
        if (!parent.valid() || ::fstat(parent.get(), &up) != 0 ||
            (up.st_dev == st.st_dev && up.st_ino == st.st_ino))
            return false; // the top: nothing above it
        current = std::move(parent);
    }
    return false;
}

int openBeneath(int base, const std::vector<QByteArray>& parts, bool createFolders) {
    if (parts.empty())
        return ::fcntl(base, F_DUPFD_CLOEXEC, 0);
    if (!createFolders) {
        const int fd = openat2Beneath(base, parts);
        // EAGAIN: a rename elsewhere raced the lookup; the walk decides instead.
        if (fd >= 0 || (errno != ENOSYS && errno != EAGAIN))
            return fd;
    }
    UniqueFd current(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    if (!current.valid())
        return -1;
    for (const QByteArray& part : parts) {
        int fd = openFolderAt(current.get(), part.constData());
        if (fd < 0 && errno == ENOENT && createFolders) {
            if (::mkdirat(current.get(), part.constData(), 0777) != 0 && errno != EEXIST)
                return -1;
            fd = openFolderAt(current.get(), part.constData());
        }
        if (fd < 0)
            return -1;
        current.reset(fd);
    }
    return current.release();
}

bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace platform::shell
