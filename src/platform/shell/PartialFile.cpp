#include "platform/shell/PartialFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform::shell {

namespace {

pid_t processId() {
    static const pid_t id = ::getpid();
    return id;
}

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

} // namespace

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
    mWritten = name;
    mReplacing = false;
    // The partial file is an ordinary named file: an unnamed one (O_TMPFILE) costs ext4 a scan
    // of the recently freed inodes each time, which made a pack of many small files several
    // times slower to install than cp.
    int fd = ::openat(dir, name.constData(), kCreateFlags, mode);
    if (fd < 0 && errno == EEXIST) {
        mReplacing = true;
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            mWritten = name + ".partial-copy-" + QByteArray::number(processId()) + '-' +
                       QByteArray::number(attempt);
            fd = ::openat(dir, mWritten.constData(), kCreateFlags, mode);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd < 0)
        return errno;
    mFd.reset(fd);
    mOpen = true;
    return 0;
}

int PartialFile::commit() {
    if (!mOpen)
        return EBADF;
    const int closed = mFd.close();
    if (closed != 0) {
        abandon();
        return closed;
    }
    if (mReplacing && ::renameat(mDir, mWritten.constData(), mDir, mName.constData()) != 0) {
        const int e = errno;
        abandon();
        return e;
    }
    mOpen = false;
    return 0;
}

} // namespace platform::shell
