#include "platform/RegistryReadAhead.h"

#include "platform/FileState.h"
#include "platform/ReadAhead.h"
#include "platform/Registry.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <unistd.h>

namespace platform {

// The keys as the read ahead read them, and the file's state then.
struct StoreRead {
    struct stat st {};
    registry::Hive hive;
};
struct RegistryReadAhead::State : ReadAheadState<StoreRead> {};

namespace {
using ReadAhead = RegistryReadAhead::State;

// Whether keys read of a file in `state` from `began` on may stand for a later read that finds
// it in the same state.
bool settled(const struct stat& state, const timespec& began) {
    return KeptRead(FileState(state), began, 0).settled;
}

// The keys of the store as a key open reads them, or nothing for any file it would not read so,
// that did not stay as it was while it was read, or that changed too recently for the keys to
// stand for a later read (the open then reads it on its own; it is not read twice).
std::optional<StoreRead> readAhead(const QString& path, const timespec& began) {
    try {
        StoreRead read;
        const int fd = openRegularFile(path, &read.st);
        if (fd < 0)
            return std::nullopt;
        if (read.st.st_size > kRegistryFileLimit || !settled(read.st, began)) {
            ::close(fd);
            return std::nullopt;
        }
        // Two processors are left to the window's build and the catalog's read ahead.
        const std::size_t threads = std::max<std::size_t>(registry::mostPassThreads(), 3) - 2;
        read.hive = registry::Hive(fd, registry::kRangeBytes, threads); // it holds the file open
        struct stat after {};
        if (::fstat(fd, &after) != 0 || !(FileState(after) == FileState(read.st)) ||
            !read.hive.complete())
            return std::nullopt;
        return read;
    } catch (...) { // no memory for the index: the open finds out on its own
        return std::nullopt;
    }
}
} // namespace

std::optional<TakenStore> takeRegistryReadAhead(const QString& path, const struct stat* opened) {
    ReadAhead* ahead = currentReadAhead<ReadAhead>();
    if (!ahead)
        return std::nullopt;
    endReadAhead(ahead);
    if (!ahead->read.valid())
        return std::nullopt;
    // Waited for in every case, so that the keys read ahead are gone before the open reads the
    // file again.
    std::optional<StoreRead> read = ahead->read.get();
    if (!read || !opened || ahead->path != path)
        return std::nullopt;
    const FileState now(*opened);
    if (!(FileState(read->st) == now)) // and so settled as it was when it was read
        return std::nullopt;
    ahead->taken = true;
    return TakenStore{std::move(read->hive), ahead->began};
}

RegistryReadAhead::RegistryReadAhead()
    : mState(startReadAhead<State>(registryFilePath(), readAhead)) {}

bool RegistryReadAhead::taken() const {
    return mState && mState->taken;
}

// The state's end waits for the read if it still runs.
RegistryReadAhead::~RegistryReadAhead() {
    endReadAhead(mState.get());
}

} // namespace platform
