#include "platform/Registry.h"

#include "platform/Batch.h"
#include "platform/FileState.h"
#include "platform/NativePath.h"
#include "platform/RegistryHive.h"
#include "platform/RegistryReadAhead.h"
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

// The store's state counts its modification time alone: within a batch, a store rewritten within
// its clock tick is parsed once.
constexpr FileState::Times kStoreTimes = FileState::Times::Modified;

// The store as last parsed, with the state of the file it came from.
struct CachedStore {
    QString path;
    std::optional<KeptRead> read; // the file's state, when the parse may be kept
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
    struct stat before {};
    const int fd = openRegularFile(path, &before);
    if (fd < 0) {
        gReadError = errno;
        takeRegistryReadAhead(path, nullptr);
        cached = CachedStore{path, std::nullopt, Hive()};
        return cached.hive;
    }
    if (cached.read && cached.path == path &&
        cached.read->holdsFor(FileState(before, kStoreTimes), Batch::current())) {
        gReadError = 0;
        ::close(fd);
        takeRegistryReadAhead(path, nullptr);
        return cached.hive;
    }
    struct timespec readAt {};
    ::clock_gettime(CLOCK_REALTIME, &readAt);
    // A store larger than the bound holds no keys, as one that cannot be read: it is not
    // indexed at all.
    if (before.st_size > kRegistryFileLimit) {
        gReadError = EFBIG;
        ::close(fd);
        takeRegistryReadAhead(path, nullptr);
        cached = CachedStore{path, std::nullopt, Hive()};
        return cached.hive;
    }
    gReadError = 0;
    // The keys read ahead at start-up, when they are this very file's.
    if (std::optional<TakenStore> ahead = takeRegistryReadAhead(path, &before)) {
        ::close(fd);
        cached = CachedStore{
            path, KeptRead(FileState(before, kStoreTimes), ahead->readAt, Batch::current()),
            std::move(ahead->hive)};
        return cached.hive;
    }
    // The hive keeps the file open and reads a key's values from it when they are asked for.
    Hive hive(fd);
    struct stat after {};
    const bool unchanged =
        ::fstat(fd, &after) == 0 && FileState(after, kStoreTimes) == FileState(before, kStoreTimes);
    if (after.st_size > kRegistryFileLimit) { // it grew past the bound while it was read
        gReadError = EFBIG;
        cached = CachedStore{path, std::nullopt, Hive()};
        return cached.hive;
    }
    cached = CachedStore{path, std::nullopt, std::move(hive)};
    if (unchanged && cached.hive.complete())
        cached.read = KeptRead(FileState(before, kStoreTimes), readAt, Batch::current());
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
