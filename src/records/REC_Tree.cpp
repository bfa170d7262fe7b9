/*
 * Walks folder trees with an explicit stack of levels, either to list one tree or to set two side
 * by side. A level holds its folder's names and how far the walk has come, while a FolderChain
 * gives the descriptor of the folder being read, so stack and chain have to go down and up in
 * step. Items are examined relative to that descriptor, by name alone, and paths are built only
 * for the results. A listing is all or nothing; a comparison keeps the differences found before an
 * error.
 */
#include "records/REC_Tree.h"

#include "platform/RegularFile.h"
#include "platform/shell/Descriptor.h"
#include "platform/shell/NameIndex.h"
#include "platform/shell/Walk.h"

#include <QFile>
#include <QHash>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using platform::shell::FolderChain;
using platform::shell::FolderEntry;
using platform::shell::UniqueFd;

namespace {

// Whatever is neither a folder nor a link counts as a file here, FIFOs and devices too, so code
// that opens a "file" has to test S_ISREG for itself.
REC_Kind kindOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return REC_Kind::Folder;
    if (S_ISLNK(st.st_mode))
        return REC_Kind::Link;
    return REC_Kind::File;
}

QByteArray joined(const QByteArray& prefix, const QByteArray& name) {
    return prefix.isEmpty() ? name : prefix + '/' + name;
}

// One folder of a walk: its names, the next to visit, its path beneath the top.
struct Level {
    std::vector<FolderEntry> names;
    std::size_t next = 0;
    QByteArray path;
};

} // namespace

// Each name is opened relative to the folder opened just before it, and the last descriptor passes
// to the caller, who closes it; `base` is only borrowed.
int REC_OpenEntryFolder(int base, const QString& package) {
    QString names = package;
    names.replace(QLatin1Char('\\'), QLatin1Char('/'));
    UniqueFd at;
    for (const QString& name : names.split(QLatin1Char('/'))) {
        // ".." would climb out of `base`, so it is refused before anything of that name is opened.
        // Empty names come from an empty package, a doubled separator or one at either end: "A//B"
        // splits into "A", "" and "B" and fails with EINVAL.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
            errno = EINVAL;
            return -1;
        }
        const int dir = at.valid() ? at.get() : base;
        // Names match without regard to letter case, as Wine matches them.
        const QByteArray named = platform::shell::matchName(dir, QFile::encodeName(name));
        UniqueFd next(platform::shell::openFolderAt(dir, named.constData()));
        if (!next.valid())
            return -1;
        // Only now may the parent's descriptor be given up, as the open above was relative to it.
        at = std::move(next);
    }
    return at.release();
}

REC_Listing REC_ListTree(int dir) {
    REC_Listing listing;
    FolderChain chain(dir, QString());
    std::vector<Level> levels;
    levels.push_back(
        {platform::shell::listFolder(dir, listing.error, platform::shell::ListOrder::Disk), 0, {}});
    while (listing.error == 0 && !levels.empty()) {
        Level& level = levels.back();
        // A finished level goes back to its parent. The chain began at `dir` itself, so popping
        // the top level has no matching leave().
        if (level.next == level.names.size()) {
            levels.pop_back();
            if (!levels.empty())
                chain.leave();
            continue;
        }
        const QByteArray name = level.names[level.next++].name;
        const QByteArray path = joined(level.path, name);
        if (path.size() > platform::shell::kLongestPath) {
            listing.error = ENAMETOOLONG;
            break;
        }
        const int at = chain.current();
        struct stat st {};
        if (at < 0 || ::fstatat(at, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // The error has to be nonzero, since zero would pass for a complete listing.
            listing.error = errno ? errno : EIO;
            break;
        }
        const REC_Kind kind = kindOf(st);
        // The item is recorded before its folder is entered, which puts a folder ahead of its
        // contents. Folders get size and time 0, as their own figures say nothing of what they
        // hold; a link's size is that of the link, not of its target.
        listing.items.push_back({path, kind, kind == REC_Kind::Folder ? 0 : qint64(st.st_size),
                                 kind == REC_Kind::Folder ? 0 : platform::shell::mtimeNsOf(st)});
        if (kind != REC_Kind::Folder)
            continue;
        UniqueFd fd(platform::shell::openFolderAt(at, name.constData()));
        if (!fd.valid()) {
            listing.error = errno;
            break;
        }
        int error = 0;
        auto names = platform::shell::listFolder(fd.get(), error, platform::shell::ListOrder::Disk);
        if (error != 0) {
            listing.error = error;
            break;
        }
        chain.enter(std::move(fd), name);
        // Adding a level may move the others in memory, so `level` is not to be used after this;
        // `path` is a copy of its own.
        levels.push_back({std::move(names), 0, path});
    }
    // A partial list could be taken for a tree with items missing, so an error leaves none.
    if (listing.error != 0)
        listing.items.clear();
    return listing;
}

// The order of the lists does not matter, because `a` is looked up by path. With equal counts and
// no path repeated within a list, finding each item of `b` in `a` also proves that `a` has nothing
// more.
bool REC_SameNamesAndSizes(const std::vector<REC_Item>& a, const std::vector<REC_Item>& b) {
    if (a.size() != b.size())
        return false;
    QHash<QByteArray, const REC_Item*> byPath;
    byPath.reserve(static_cast<qsizetype>(a.size()));
    for (const REC_Item& item : a)
        byPath.insert(item.path, &item);
    for (const REC_Item& item : b) {
        const REC_Item* other = byPath.value(item.path);
        if (!other || other->kind != item.kind ||
            (item.kind != REC_Kind::Folder && other->size != item.size))
            return false;
    }
    return true;
}

namespace {

constexpr std::size_t kCompareBlock = 1 << 20;

// 1 when the two regular files in their folders hold the same bytes, 0 when not, -1 with errno
// when one cannot be read.
int sameBytes(int packDir, int installedDir, const QByteArray& name, qint64 size) {
    // The file may have been replaced since it was examined: O_NOFOLLOW refuses a link in its
    // place, and O_NONBLOCK keeps the open from waiting on a FIFO.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    UniqueFd a(::openat(packDir, name.constData(), flags));
    if (!a.valid())
        return -1;
    UniqueFd b(::openat(installedDir, name.constData(), flags));
    if (!b.valid())
        return -1;
    ::posix_fadvise(a.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    ::posix_fadvise(b.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // One pair of blocks per thread, kept from file to file so that a tree of many small files
    // does not allocate for each.
    static thread_local std::unique_ptr<char[]> bufferA(new char[kCompareBlock]);
    static thread_local std::unique_ptr<char[]> bufferB(new char[kCompareBlock]);
    qint64 left = size;
    for (;;) {
        // Once the expected size is read, one more byte is asked for, to notice a file that grew
        // meanwhile. For 1.5 MiB the requests are 1048576, 524288 and 1 bytes; the last gets 0
        // from both files, and they are the same.
        const std::size_t want =
            left > 0 ? static_cast<std::size_t>(std::min<qint64>(left, kCompareBlock)) : 1;
        const ssize_t n = platform::readFully(a.get(), bufferA.get(), want);
        const ssize_t m = platform::readFully(b.get(), bufferB.get(), want);
        if (n < 0 || m < 0)
            return -1;
        if (n != m || std::memcmp(bufferA.get(), bufferB.get(), static_cast<size_t>(n)) != 0)
            return 0;
        if (n == 0)
            return 1;
        left -= n;
    }
}

QByteArray linkTarget(int dir, const QByteArray& name) {
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlinkat(dir, name.constData(), target.data(), target.size());
    // readlinkat writes no terminator, so the target is cut to the count it returned.
    return n < 0 ? QByteArray() : target.left(n);
}

// A folder of both trees, walked together: the names of either side in byte order.
struct Pair {
    std::vector<FolderEntry> pack;
    std::vector<FolderEntry> installed;
    std::size_t p = 0;
    std::size_t i = 0;
    QByteArray path;
};

} // namespace

// Each level is a merge of two sorted lists. With a, b, d in the pack and b, c installed, a is
// missing, b is compared, c is extra and d is missing. Both lists must be in the same byte order,
// or a name on both sides could be told as missing and extra. Letter case counts: "Readme" against
// "readme" gives one of each.
REC_Comparison REC_CompareTrees(int pack, int installed) {
    REC_Comparison result;
    FolderChain packChain(pack, QString());
    FolderChain installedChain(installed, QString());
    std::vector<Pair> levels;
    const auto fail = [&](int error, const QByteArray& path) {
        result.error = error ? error : EIO;
        result.errorPath = path;
    };
    {
        int e1 = 0, e2 = 0;
        Pair top;
        top.pack = platform::shell::listFolder(pack, e1);
        top.installed = platform::shell::listFolder(installed, e2);
        if (e1 || e2) {
            fail(e1 ? e1 : e2, {});
            return result;
        }
        levels.push_back(std::move(top));
    }
    while (result.error == 0 && !levels.empty()) {
        Pair& level = levels.back();
        const bool packLeft = level.p < level.pack.size();
        const bool installedLeft = level.i < level.installed.size();
        if (!packLeft && !installedLeft) {
            levels.pop_back();
            if (!levels.empty()) {
                packChain.leave();
                installedChain.leave();
            }
            continue;
        }
        // Negative: the name is in the pack alone; positive: installed alone; zero: on both sides.
        // A side that has run out leaves the other's names to be taken one by one.
        const int order = !packLeft ? 1
                          : !installedLeft
                              ? -1
                              : level.pack[level.p].name.compare(level.installed[level.i].name);
        const QByteArray name =
            order <= 0 ? level.pack[level.p].name : level.installed[level.i].name;
        if (order <= 0)
            ++level.p;
        if (order >= 0)
            ++level.i;
        const QByteArray path = joined(level.path, name);
        const int packAt = packChain.current();
        const int installedAt = installedChain.current();
        if (packAt < 0 || installedAt < 0) {
            fail(errno, level.path);
            break;
        }
        struct stat ps {
        }, is{};
        // Only a side that has the name is examined; the other's stat stays zeroed and is not
        // used.
        if (order <= 0 && ::fstatat(packAt, name.constData(), &ps, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(errno, path);
            break;
        }
        if (order >= 0 && ::fstatat(installedAt, name.constData(), &is, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(errno, path);
            break;
        }
        // A folder on one side alone is not entered, so it gives a single difference however much
        // it holds.
        if (order != 0) {
            const bool folder = S_ISDIR(order < 0 ? ps.st_mode : is.st_mode);
            result.differences.push_back(
                {order < 0 ? REC_Change::Missing : REC_Change::Extra, folder ? path + '/' : path});
            continue;
        }
        const REC_Kind kind = kindOf(ps);
        if (kind != kindOf(is)) {
            result.differences.push_back({REC_Change::Changed, path});
            continue;
        }
        if (kind == REC_Kind::Link) {
            if (linkTarget(packAt, name) != linkTarget(installedAt, name))
                result.differences.push_back({REC_Change::Changed, path});
            continue;
        }
        if (kind == REC_Kind::File) {
            if (!S_ISREG(ps.st_mode) || !S_ISREG(is.st_mode)) {
                // Neither a FIFO nor a device is opened; one of them in either tree is no copy.
                result.differences.push_back({REC_Change::Changed, path});
                continue;
            }
            // Different sizes settle it without reading either file.
            if (ps.st_size != is.st_size) {
                result.differences.push_back({REC_Change::Changed, path});
                continue;
            }
            const int same = sameBytes(packAt, installedAt, name, ps.st_size);
            if (same < 0) {
                fail(errno, path);
                break;
            }
            if (same == 0)
                result.differences.push_back({REC_Change::Changed, path});
            continue;
        }
        if (path.size() > platform::shell::kLongestPath) {
            fail(ENAMETOOLONG, path);
            break;
        }
        UniqueFd pf(platform::shell::openFolderAt(packAt, name.constData()));
        UniqueFd inf(platform::shell::openFolderAt(installedAt, name.constData()));
        if (!pf.valid() || !inf.valid()) {
            fail(errno, path);
            break;
        }
        int e1 = 0, e2 = 0;
        Pair next;
        next.pack = platform::shell::listFolder(pf.get(), e1);
        next.installed = platform::shell::listFolder(inf.get(), e2);
        if (e1 || e2) {
            fail(e1 ? e1 : e2, path);
            break;
        }
        next.path = path;
        // Both chains go down together, under the one level pushed below, so a single pop can
        // bring both back.
        packChain.enter(std::move(pf), name);
        installedChain.enter(std::move(inf), name);
        levels.push_back(std::move(next));
    }
    return result;
}
