#include "platform/RegistryReadAhead.h"

#include "platform/FileState.h"
#include "platform/Registry.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <unistd.h>

namespace platform {

// The read ahead: the keys as they were read, and the file's state then.
struct RegistryReadAhead::State {
    QString path;
    timespec began{}; // the system's coarse clock, which file times are taken from, at the start
    struct Read {
        struct stat st {};
        registry::Hive hive;
    };
    std::future<std::optional<Read>> read;
    bool taken = false;
};

namespace {
using ReadAhead = RegistryReadAhead::State;

// The read ahead that the first key open may take, if any (main thread only).
ReadAhead*& currentReadAhead() {
    static ReadAhead* current = nullptr;
    return current;
}

// Whether keys read of a file in `state` from `began` on may stand for a later read that finds
// it in the same state.
bool settled(const struct stat& state, const timespec& began) {
    return KeptRead(FileState(state), began, 0).settled;
}

// The keys of the store as a key open reads them, or nothing for any file it would not read so,
// that did not stay as it was while it was read, or that changed too recently for the keys to
// stand for a later read (the open then reads it on its own; it is not read twice).
std::optional<ReadAhead::Read> readAhead(const QString& path, const timespec& began) {
    try {
        ReadAhead::Read read;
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
    ReadAhead* ahead = currentReadAhead();
    if (!ahead)
        return std::nullopt;
    currentReadAhead() = nullptr;
    if (!ahead->read.valid())
        return std::nullopt;
    // Waited for in every case, so that the keys read ahead are gone before the open reads the
    // file again.
    std::optional<ReadAhead::Read> read = ahead->read.get();
    if (!read || !opened || ahead->path != path)
        return std::nullopt;
    const FileState now(*opened);
    if (!(FileState(read->st) == now)) // and so settled as it was when it was read
        return std::nullopt;
    ahead->taken = true;
    return TakenStore{std::move(read->hive), ahead->began};
}

RegistryReadAhead::RegistryReadAhead() {
    if (currentReadAhead())
        return; // one at a time: the open reads the file itself
    auto state = std::make_unique<State>();
    state->path = registryFilePath();
    ::clock_gettime(CLOCK_REALTIME_COARSE, &state->began);
    try {
        state->read = std::async(std::launch::async, readAhead, state->path, state->began);
    } catch (const std::system_error&) {
        return; // no thread to spare: the open reads the file itself
    }
    mState = std::move(state);
    currentReadAhead() = mState.get();
}

bool RegistryReadAhead::taken() const {
    return mState && mState->taken;
}

// The state's end waits for the read if it still runs.
RegistryReadAhead::~RegistryReadAhead() {
    if (mState && currentReadAhead() == mState.get())
        currentReadAhead() = nullptr;
}

} // namespace platform
