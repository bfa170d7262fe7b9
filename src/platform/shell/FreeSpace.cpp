/*
 * Works out a folder's free bytes as free blocks times block size, unless a test has set its own
 * figure.
 */
#include "platform/shell/FreeSpace.h"

#include <limits>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform::shell {

namespace {
std::function<qint64(int)>& figureForTests() {
    static std::function<qint64(int)> figure;
    return figure;
}
} // namespace

qint64 freeSpaceAt(int dir) {
    if (const auto& figure = figureForTests())
        return figure(dir);
    struct statvfs fs {};
    // A file system that reports no size at all (some network and user-space ones) cannot tell.
    if (::fstatvfs(dir, &fs) != 0 || fs.f_blocks == 0)
        return -1;
    const unsigned long long blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    // Block counts are in f_frsize units; f_bsize stands in when that is 0.
    const unsigned long long unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    unsigned long long bytes = 0;
    // Capped, so that a huge figure cannot turn negative and read as unknown: 2^52 blocks of 4096
    // bytes make 2^64, which overflows.
    if (__builtin_mul_overflow(blocks, unit, &bytes) ||
        bytes > static_cast<unsigned long long>(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(bytes);
}

void setFreeSpaceFigure(std::function<qint64(int dir)> figure) {
    figureForTests() = std::move(figure);
}

} // namespace platform::shell
