#include "platform/shell/Descriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::shell {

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

std::vector<FolderEntry> listFolder(int dir, int& error, ListOrder order) {
    std::vector<FolderEntry> names;
    error = 0;
    // fdopendir takes the descriptor over; the caller keeps its own.
    const int copy = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        error = errno;
        return names;
    }
    DIR* stream = ::fdopendir(copy);
    if (!stream) {
        error = errno;
        ::close(copy);
        return names;
    }
    ::rewinddir(stream);
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(stream);
        if (!e) {
            error = errno;
            break;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names.push_back({QByteArray(e->d_name), e->d_type, e->d_ino});
    }
    ::closedir(stream);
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

QByteArray descriptorPath(int fd) {
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    QByteArray out(4096, '\0');
    const ssize_t n =
        ::readlink(link.constData(), out.data(), static_cast<std::size_t>(out.size()));
    if (n < 0)
        return QByteArray();
    out.truncate(n);
    return out;
}

} // namespace platform::shell
