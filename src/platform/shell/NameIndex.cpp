#include "platform/shell/NameIndex.h"

#include "platform/Batch.h"
#include "platform/NameMatch.h"
#include "platform/shell/Descriptor.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace platform::shell {

namespace {

// A folder's names by their folded form, each list in byte order, as the batch last knew the
// folder: its modification time then tells a change by others from none.
struct FolderNames {
    uint64_t batch = 0;
    struct timespec mtime {};
    QHash<QByteArray, std::vector<QByteArray>> names; // by nameMatchKey
};

using FolderKey = std::pair<dev_t, ino_t>;

std::map<FolderKey, FolderNames>& folders() {
    static std::map<FolderKey, FolderNames> held;
    return held;
}

// The work of an operation runs beside the event loop (WindowRelay.h), whose handlers (the list's
// marks drawn) match names too: the indexes are used under this lock.
std::mutex gIndexLock;
std::atomic<int> gListings{0};

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool present(int dir, const QByteArray& name) {
    struct stat st {};
    return ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The batch's index of the folder `st` describes, whatever the folder's state now; nothing when
// no batch is open or the batch has none. Indexes of earlier batches are dropped: a batch starts
// from the folders as they are.
FolderNames* heldIndex(const struct stat& st) {
    const uint64_t batch = Batch::current();
    auto& held = folders();
    for (auto it = held.begin(); it != held.end();)
        it = it->second.batch == batch ? std::next(it) : held.erase(it);
    if (batch == 0)
        return nullptr;
    auto found = held.find(FolderKey{st.st_dev, st.st_ino});
    return found == held.end() ? nullptr : &found->second;
}

// The batch's index of the folder, listed now when it has none, or when the folder was changed
// since the batch last knew it.
FolderNames* currentIndex(int dir) {
    struct stat st {};
    if (Batch::current() == 0 || ::fstat(dir, &st) != 0)
        return nullptr;
    FolderNames* index = heldIndex(st);
    if (index && sameTime(index->mtime, st.st_mtim))
        return index;
    const FolderKey key{st.st_dev, st.st_ino};
    int error = 0;
    ++gListings;
    std::vector<FolderEntry> entries = listFolder(dir, error, ListOrder::Name);
    if (error != 0) {
        folders().erase(key);
        return nullptr;
    }
    FolderNames fresh;
    fresh.batch = Batch::current();
    fresh.mtime = st.st_mtim;
    fresh.names.reserve(static_cast<qsizetype>(entries.size()));
    for (FolderEntry& entry : entries)
        fresh.names[nameMatchKey(entry.name)].push_back(std::move(entry.name));
    return &(folders()[key] = std::move(fresh));
}

// The names of `names` that are still in the folder.
void dropAbsent(int dir, std::vector<QByteArray>& names) {
    names.erase(std::remove_if(names.begin(), names.end(),
                               [dir](const QByteArray& n) { return !present(dir, n); }),
                names.end());
}

} // namespace

QByteArray caseFreeMatch(int dir, const QByteArray& name) {
    {
        const std::lock_guard lock(gIndexLock);
        if (FolderNames* index = currentIndex(dir)) {
            auto found = index->names.find(nameMatchKey(name));
            if (found == index->names.end())
                return name;
            // A name removed since within the folder's clock tick is left out here.
            dropAbsent(dir, *found);
            return found->empty() ? name : found->front();
        }
    }
    int error = 0;
    ++gListings;
    const QByteArray wanted = nameMatchKey(name);
    for (const FolderEntry& entry : listFolder(dir, error))
        if (nameMatchKey(entry.name) == wanted)
            return entry.name;
    return name;
}

void noteNameChanged(int dir, const QByteArray& name) {
    struct stat st {};
    if (::fstat(dir, &st) != 0)
        return;
    const std::lock_guard lock(gIndexLock);
    FolderNames* index = heldIndex(st);
    if (!index)
        return;
    std::vector<QByteArray>& names = index->names[nameMatchKey(name)];
    dropAbsent(dir, names);
    if (present(dir, name) && std::find(names.begin(), names.end(), name) == names.end())
        names.insert(std::lower_bound(names.begin(), names.end(), name), name);
    index->mtime = st.st_mtim;
}

int caseFreeListings() {
    return gListings;
}

QByteArray matchName(int dir, const QByteArray& name) {
    struct stat st {};
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return name;
    return caseFreeMatch(dir, name);
}

QByteArray matchName(int dir, const QByteArray& name, struct stat& st, int& error) {
    error = ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    if (error != ENOENT)
        return name;
    QByteArray matched = caseFreeMatch(dir, name);
    if (matched != name)
        error = ::fstatat(dir, matched.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    return matched;
}

} // namespace platform::shell
