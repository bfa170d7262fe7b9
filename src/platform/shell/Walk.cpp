#include "platform/shell/Walk.h"

#include "platform/shell/Openat2.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::shell {

namespace {

// Opens the folder `path` (names joined by "/", shorter than PATH_MAX) beneath the open folder
// `dir`, through no link and no "..". Without openat2 the names are opened one at a time, each
// without following a link, which holds as well.
int openBeneath(int dir, const QByteArray& path) {
    const int fd =
        openat2Folder(dir, path, RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS);
    if (fd >= 0 || errno != ENOSYS)
        return fd;
    UniqueFd at;
    for (const QByteArray& name : path.split('/')) {
        if (name.isEmpty() || name == "." || name == "..") {
            errno = EINVAL;
            return -1;
        }
        UniqueFd next(openFolderAt(at.valid() ? at.get() : dir, name.constData()));
        if (!next.valid())
            return -1;
        at = std::move(next);
    }
    return at.release();
}

} // namespace

const QString& tooDeepReason() {
    static const QString text =
        QStringLiteral("Its folders are nested too deep: a path inside it would be longer than "
                       "32,767 characters, the longest that Windows allows.");
    return text;
}

const QString& replacedReason() {
    static const QString text =
        QStringLiteral("A folder inside it was moved or replaced while the operation was under "
                       "way.");
    return text;
}

FolderChain::FolderChain(int base, const QString& basePath)
    : mBase(base), mPath(basePath), mBaseLength(basePath.size()) {}

void FolderChain::enter(UniqueFd fd, const QByteArray& name) {
    mPath += QLatin1Char('/');
    mPath += QFile::decodeName(name);
    mFrames.push_back(Frame{name, std::move(fd), 0, 0, mPath.size()});
    if (anchor(mFrames.size() - 1) || ++mWindow <= kHeldFolders)
        return;
    while (anchor(mFirstOpen))
        ++mFirstOpen;
    Frame& shallowest = mFrames[mFirstOpen++];
    struct stat st {};
    if (::fstat(shallowest.fd.get(), &st) == 0) {
        shallowest.dev = st.st_dev;
        shallowest.ino = st.st_ino;
    }
    shallowest.fd.reset();
    --mWindow;
}

void FolderChain::leave() {
    if (!anchor(mFrames.size() - 1) && mFrames.back().fd.valid())
        --mWindow;
    mFrames.pop_back();
    mFirstOpen = std::min(mFirstOpen, mFrames.size());
    mPath.truncate(mFrames.empty() ? mBaseLength : mFrames.back().pathLength);
}

int FolderChain::current() {
    if (mFrames.empty())
        return mBase;
    if (mFrames.back().fd.valid())
        return mFrames.back().fd.get();
    return reopen();
}

std::size_t FolderChain::openCount() const {
    return static_cast<std::size_t>(
        std::count_if(mFrames.begin(), mFrames.end(), [](const Frame& f) { return f.fd.valid(); }));
}

qsizetype FolderChain::pathLengthOf(const QByteArray& name) const {
    // A name's bytes are never fewer than its characters; the name is decoded only near the
    // limit.
    const qsizetype bytes = mPath.size() + 1 + name.size();
    return bytes <= kLongestPath ? bytes : mPath.size() + 1 + QFile::decodeName(name).size();
}

// The walk came back up to a closed level: every level between it and the nearest open one above
// it (an anchor, or the base) is closed. The last kReopenedAtOnce of them down to the current one
// are opened again, the first beneath the open one by the names of the levels between (in pieces
// shorter than PATH_MAX), each next one beneath the one before.
int FolderChain::reopen() {
    const std::size_t last = mFrames.size() - 1;
    std::size_t held = last; // the nearest open level above, as its index + 1 (0: the base)
    while (held > 0 && !mFrames[held - 1].fd.valid())
        --held;
    const std::size_t first =
        std::max(held, last + 1 > kReopenedAtOnce ? last + 1 - kReopenedAtOnce : 0);
    UniqueFd above; // the last piece's end, above the first level opened again
    int from = held > 0 ? mFrames[held - 1].fd.get() : mBase;
    QByteArray piece;
    for (std::size_t i = held; i <= last; ++i) {
        Frame& frame = mFrames[i];
        if (!piece.isEmpty() && piece.size() + 1 + frame.name.size() >= PATH_MAX) {
            above.reset(openBeneath(from, piece));
            if (!above.valid())
                return -1;
            from = above.get();
            piece.clear();
        }
        if (!piece.isEmpty())
            piece += '/';
        piece += frame.name;
        if (i < first)
            continue;
        UniqueFd opened(openBeneath(from, piece));
        piece.clear();
        int e = opened.valid() ? 0 : errno;
        struct stat st {};
        if (e == 0 && ::fstat(opened.get(), &st) != 0)
            e = errno;
        else if (e == 0 && (st.st_dev != frame.dev || st.st_ino != frame.ino))
            e = ESTALE;
        if (e != 0) {
            for (std::size_t j = first; j < i; ++j)
                mFrames[j].fd.reset();
            errno = e;
            return -1;
        }
        frame.fd = std::move(opened);
        from = frame.fd.get();
    }
    above.reset();
    mFirstOpen = first;
    mWindow = last + 1 - first;
    return mFrames.back().fd.get();
}

qint64 sizeOnDisk(qint64 size, blkcnt_t blocks) {
    qint64 allocated = 0;
    if (blocks < 0 || __builtin_mul_overflow(static_cast<qint64>(blocks), qint64(512), &allocated))
        allocated = std::numeric_limits<qint64>::max();
    return qMax<qint64>(0, qMin(size, allocated));
}

} // namespace platform::shell
