/*
 * Walks the pack once in its own order, testing each item against what stands at its path in the
 * installed folder, then lists that folder to find what the pack does not name. The first pass
 * fills the set of paths that the second looks up, so the listing must come after the whole walk.
 * File contents go through sameBytes, with zerosAt for the gaps between pieces. An item that
 * differs is noted and the walk goes on, while a pack that cannot be read ends it with an error.
 */
#include "records/REC_PackCompare.h"

#include "platform/archive/PackSource.h"
#include "platform/shell/Containment.h"

#include <cstring>

#include <QFile>
#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using platform::archive::PackData;
using platform::archive::PackItem;
using platform::shell::UniqueFd;

namespace {

// Whether the `length` bytes at `offset` of `fd` are zeros (a hole of the pack's file).
bool zerosAt(int fd, qint64 offset, qint64 length, std::vector<char>& buffer) {
    while (length > 0) {
        const ssize_t n = ::pread(fd, buffer.data(),
                                  std::size_t(qMin<qint64>(length, qint64(buffer.size()))), offset);
        // An early end of the file counts as not zeros, like a read error; going on at 0 bytes
        // would loop for ever.
        if (n <= 0)
            return false;
        for (ssize_t k = 0; k < n; ++k)
            if (buffer[std::size_t(k)] != 0)
                return false;
        offset += n;
        length -= n;
    }
    return true;
}

// Whether the file open at `fd` (of `size` bytes) holds what `data` yields, `declared` long.
bool sameBytes(int fd, qint64 size, qint64 declared, PackData& data, std::vector<char>& buffer,
               QString& why) {
    // `at` is the end of what has been compared: while `same` holds, everything before it is
    // matched bytes or checked zeros.
    qint64 at = 0;
    bool same = true;
    const char* piece = nullptr;
    std::size_t length = 0;
    qint64 offset = 0;
    while (data.read(piece, length, offset, why)) {
        if (!same)
            continue; // the rest read through, so the pack goes on with its next item
        // A piece reaching past the file's end settles it without a read. One that starts after
        // `at` leaves a hole: with `at` 4096 and a piece at 8192, bytes 4096 to 8191 must read as
        // zeros.
        if (offset + qint64(length) > size ||
            (offset > at && !zerosAt(fd, at, offset - at, buffer))) {
            same = false;
            continue;
        }
        for (std::size_t done = 0; same && done < length;) {
            const std::size_t want = std::min(length - done, buffer.size());
            const ssize_t n = ::pread(fd, buffer.data(), want, offset + qint64(done));
            same = n == ssize_t(want) && std::memcmp(buffer.data(), piece + done, want) == 0;
            done += want;
        }
        at = std::max(at, offset + qint64(length));
    }
    // What follows the last piece is a hole too: with 10 declared and the pieces ending at 4, the
    // file must be 10 bytes long with zeros in bytes 4 to 9.
    const qint64 end = std::max(at, declared);
    return same && why.isEmpty() && size == end && zerosAt(fd, at, size - at, buffer);
}

} // namespace

REC_Comparison REC_ComparePack(platform::archive::PackSource& pack, int installed) {
    REC_Comparison result;
    QSet<QByteArray> inPack; // the pack's items and the folders its entries imply
    std::vector<char> buffer(1 << 20);
    QString why;
    const bool whole = pack.forEach(
        [&](const PackItem& item, PackData* data) {
            if (item.kind == PackItem::Kind::Refused) {
                result.error = EINVAL;
                result.errorPath = QFile::encodeName(pack.describe() + u'/' + item.name);
                return false;
            }
            std::vector<QByteArray> parts;
            QByteArray path;
            // The names a, b and c enter a, a/b and a/b/c, so a folder that the pack merely
            // implies is not reported as extra later.
            for (const QString& name : item.names) {
                parts.push_back(QFile::encodeName(name));
                path = path.isEmpty() ? parts.back() : path + '/' + parts.back();
                inPack.insert(path);
            }
            const bool folder = item.kind == PackItem::Kind::Folder;
            const QByteArray shown = folder ? path + '/' : path;
            const QByteArray name = parts.back();
            parts.pop_back();
            // For an item at the top the held folder is itself the parent; it is duplicated so
            // that the caller's descriptor stays open when `parent` closes its own.
            UniqueFd parent(parts.empty() ? ::fcntl(installed, F_DUPFD_CLOEXEC, 0)
                                          : platform::shell::openBeneath(installed, parts, false));
            struct stat st {};
            if (!parent.valid() ||
                ::fstatat(parent.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // These three mean that nothing stands at the path, or that something other than a
                // folder is in the way; any other errno is a failed lookup, not a missing item.
                if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP) {
                    result.error = errno;
                    result.errorPath = path;
                    return false;
                }
                result.differences.push_back({REC_Change::Missing, shown});
                return true;
            }
            bool same = false;
            if (folder) {
                same = S_ISDIR(st.st_mode);
            } else if (item.kind == PackItem::Kind::SymbolicLink) {
                QByteArray text(4096, '\0');
                // readlinkat writes no ending NUL, so its count bounds the text; -1 marks an item
                // that is not a link, which then counts as changed.
                const ssize_t n = S_ISLNK(st.st_mode)
                                      ? ::readlinkat(parent.get(), name.constData(), text.data(),
                                                     std::size_t(text.size()))
                                      : -1;
                QByteArray wanted = QFile::encodeName(item.target);
                wanted.replace('\\', '/');
                same = n >= 0 && text.left(n) == wanted;
            } else if (S_ISREG(st.st_mode) && data) {
                // The item may have been replaced since fstatat: the flags make the open fail on a
                // link and not wait on a FIFO.
                UniqueFd file(::openat(parent.get(), name.constData(),
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
                QString failed;
                same = file.valid() &&
                       sameBytes(file.get(), st.st_size, std::max<qint64>(item.size, 0), *data,
                                 buffer, failed);
                // sameBytes returns false for a failed read of the pack as well; the text in
                // `failed` keeps that from being shown as a changed file.
                if (!failed.isEmpty()) {
                    result.error = EIO;
                    result.errorPath = QFile::encodeName(pack.describe() + u'/' + item.name);
                    return false;
                }
            }
            if (!same)
                result.differences.push_back({REC_Change::Changed, shown});
            return true;
        },
        why);
    if (!whole && result.error == 0) {
        result.error = EIO;
        result.errorPath = QFile::encodeName(pack.describe());
    }
    if (result.error != 0)
        return result;
    // What the installed folder holds beyond the pack: an extra folder once, not its contents.
    const REC_Listing listing = REC_ListTree(installed);
    if (listing.error != 0) {
        result.error = listing.error;
        return result;
    }
    // The ending slash matters: after the extra folder "a/", "a/x" is skipped but "ab" is not.
    QByteArray extraFolder;
    for (const REC_Item& item : listing.items) {
        if (!extraFolder.isEmpty() && item.path.startsWith(extraFolder))
            continue;
        if (inPack.contains(item.path))
            continue;
        const bool folder = item.kind == REC_Kind::Folder;
        result.differences.push_back({REC_Change::Extra, folder ? item.path + '/' : item.path});
        extraFolder = folder ? item.path + '/' : QByteArray();
    }
    return result;
}
