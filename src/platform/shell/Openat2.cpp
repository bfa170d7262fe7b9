#include "platform/shell/Openat2.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::shell {

#if defined(SYS_openat2) && __has_include(<linux/openat2.h>)
namespace {
// false once the kernel has said it lacks the call (an operation's work and the event loop beside
// it both open items)
std::atomic<bool> gOpenat2Works{true};
} // namespace

int openat2Folder(int base, const QByteArray& path, unsigned long long resolve) {
    return openat2Item(base, path, O_RDONLY | O_DIRECTORY, resolve);
}

int openat2Item(int base, const QByteArray& path, int flags, unsigned long long resolve) {
    if (!gOpenat2Works) {
        errno = ENOSYS;
        return -1;
    }
    struct open_how how {};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
    how.resolve = resolve;
    const long fd = ::syscall(SYS_openat2, base, path.constData(), &how, sizeof how);
    if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG)) {
        gOpenat2Works = false;
        errno = ENOSYS;
    }
    return static_cast<int>(fd);
}
#else
int openat2Folder(int, const QByteArray&, unsigned long long) {
    errno = ENOSYS;
    return -1;
}
int openat2Item(int, const QByteArray&, int, unsigned long long) {
    errno = ENOSYS;
    return -1;
}
#endif

} // namespace platform::shell
