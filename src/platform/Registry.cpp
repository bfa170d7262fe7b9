#include "platform/Registry.h"

#include "platform/Batch.h"
#include "platform/NativePath.h"
#include "platform/RegistryHive.h"
#include "platform/RegularFile.h"

#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using registry::Hive;
using registry::ValueTable;

struct OpenKey {
    QString path;
    ValueTable values;
};

QHash<HKEY, OpenKey>& openKeys() {
    static QHash<HKEY, OpenKey> keys;
    return keys;
}

HKEY gNextHandle = 0x1000;

// What tells one state of the store's file from another.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t mtimeSeconds = 0;
    long mtimeNanoseconds = 0;

    explicit FileIdentity(const struct stat& st)
        : device(st.st_dev), inode(st.st_ino), size(st.st_size), mtimeSeconds(st.st_mtim.tv_sec),
          mtimeNanoseconds(st.st_mtim.tv_nsec) {}
    bool operator==(const FileIdentity&) const = default;
};

// A file whose modification time lies this close to the moment it was read may still be changed
// within the same tick of the file system's clock, keeping its size and time: its keys are not
// kept for the next read, except within the batch that read it.
constexpr int64_t kSettledSeconds = 2;

// The store as last parsed, with the identity of the file it came from.
struct CachedStore {
    QString path;
    std::optional<FileIdentity> identity; // the file's state, when the parse may be kept
    bool settled = false;                 // kept for later reads, not only within its batch
    uint64_t batch = 0;                   // the batch that parsed it
    Hive hive;
};

// Why the store could not be read the last time it was looked at (0 when it was).
int gReadError = 0;

// The keys of the store as the file holds them now. The file is parsed again only when its
// identity differs from the one last parsed (or that parse was not kept), so an edit made while
// the program runs is seen at the next read, and an unchanged file costs one look at its state.
// A file changed just before it was read is parsed again at each read, but only once in a batch.
Hive& currentHive() {
    static CachedStore cached;
    const QString path = registryFilePath();
    // A store that cannot be read (missing, a folder, a FIFO) holds no keys.
    const int fd = openRegularFile(path);
    struct stat before {};
    if (fd < 0 || ::fstat(fd, &before) != 0) {
        gReadError = errno;
        if (fd >= 0)
            ::close(fd);
        cached = CachedStore{path, std::nullopt, false, 0, Hive()};
        return cached.hive;
    }
    const bool sameBatch = cached.batch != 0 && cached.batch == Batch::current();
    if (cached.identity && cached.path == path && *cached.identity == FileIdentity(before) &&
        (cached.settled || sameBatch)) {
        gReadError = 0;
        ::close(fd);
        return cached.hive;
    }
    struct timespec readAt {};
    ::clock_gettime(CLOCK_REALTIME, &readAt);
    // A store larger than the bound holds no keys, as one that cannot be read: it is not
    // indexed at all.
    if (before.st_size > kRegistryFileLimit) {
        gReadError = EFBIG;
        ::close(fd);
        cached = CachedStore{path, std::nullopt, false, 0, Hive()};
        return cached.hive;
    }
    gReadError = 0;
    // The hive keeps the file open and reads a key's values from it when they are asked for.
    Hive hive(fd);
    struct stat after {};
    const bool unchanged = ::fstat(fd, &after) == 0 && FileIdentity(after) == FileIdentity(before);
    if (after.st_size > kRegistryFileLimit) { // it grew past the bound while it was read
        gReadError = EFBIG;
        cached = CachedStore{path, std::nullopt, false, 0, Hive()};
        return cached.hive;
    }
    cached = CachedStore{path, std::nullopt, false, Batch::current(), std::move(hive)};
    if (unchanged && cached.hive.complete()) {
        cached.identity = FileIdentity(before);
        cached.settled = before.st_mtim.tv_sec + kSettledSeconds < readAt.tv_sec;
    }
    return cached.hive;
}

// The path that a 32-bit program sees for `path` (case-folded), or the path itself.
QString viewedPath(const Hive& hive, const QString& path) {
    static const QString software = QStringLiteral("software");
    static const QString wow = QStringLiteral("software\\wow6432node");
    if (!hive.win64())
        return path;
    if (path != software && !path.startsWith(software + QLatin1Char('\\')))
        return path;
    if (path == wow || path.startsWith(wow + QLatin1Char('\\')))
        return path;
    const QString redirected = wow + path.mid(software.size());
    if (hive.exists(redirected))
        return redirected;
    return path;
}

} // namespace

int registryReadError() {
    return gReadError;
}

QString registryFilePath() {
    return winePrefix() + QStringLiteral("/system.reg");
}

int32_t RegOpenKeyExA(HKEY parent, const QString& subKey, uint32_t, uint32_t, HKEY* result) {
    QString parentPath;
    if (parent != HKEY_LOCAL_MACHINE) {
        auto it = openKeys().constFind(parent);
        if (it == openKeys().constEnd())
            return ERROR_INVALID_HANDLE;
        parentPath = it->path;
    }
    if (!result)
        return ERROR_INVALID_PARAMETER;
    Hive& hive = currentHive();
    QString path = registry::normalisedPath(subKey);
    if (!parentPath.isEmpty())
        path = path.isEmpty() ? parentPath : parentPath + QLatin1Char('\\') + path;
    path = viewedPath(hive, path);
    if (!hive.exists(path))
        return ERROR_FILE_NOT_FOUND;
    OpenKey key;
    key.path = path;
    key.values = hive.values(path);
    HKEY handle = gNextHandle;
    gNextHandle += 4;
    if (gNextHandle <= 0 || gNextHandle >= 0x40000000)
        gNextHandle = 0x1000;
    openKeys().insert(handle, key);
    *result = handle;
    return ERROR_SUCCESS;
}

int32_t RegQueryValueExA(HKEY key, const QString& valueName, uint32_t*, uint32_t* type, void* data,
                         uint32_t* size) {
    ValueTable rootValues;
    const ValueTable* values = nullptr;
    if (key == HKEY_LOCAL_MACHINE) {
        rootValues = currentHive().values(QString());
        values = &rootValues;
    } else {
        auto it = openKeys().constFind(key);
        if (it == openKeys().constEnd())
            return ERROR_INVALID_HANDLE;
        values = &it->values;
    }
    auto found = values->constFind(valueName.toCaseFolded());
    if (found == values->constEnd())
        return ERROR_FILE_NOT_FOUND;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    if (type)
        *type = found->type;
    const uint32_t needed = static_cast<uint32_t>(found->data.size());
    if (!size)
        return ERROR_SUCCESS;
    if (data) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (needed > 0)
            std::memcpy(data, found->data.constData(), needed);
    }
    *size = needed;
    return ERROR_SUCCESS;
}

int32_t RegCloseKey(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    return openKeys().remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

} // namespace platform
