#pragma once
// The store read ahead of the first key open (Registry.h), on threads of its own, while the
// program goes on: at start-up the main window is built meanwhile, and the first screen's marks
// open the game's key when it is done.
//
// The first key open while a read ahead lives opens the store as always, with every check and
// error of its own at its own moment, and takes the keys read ahead instead of reading the file
// again only when the file it opened is the one read ahead, unchanged (device, inode, size,
// modification and change times), and that file had last changed more than two seconds before
// the read ahead began (a file changed later may change again within the same tick of the file
// system's clock and keep all of those). Anything unusual met ahead (a file that cannot be
// opened, one past the bound, one changed while it was read, a read that failed or ran out of
// memory) throws the read ahead away, and the open reads the file as it always does. The first
// key open takes the read ahead or gives it up; what no open took goes when this ends, which
// waits for the read. One at a time, on the program's main thread.

#include "platform/RegistryHive.h"

#include <QString>
#include <ctime>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace platform {

class RegistryReadAhead {
public:
    // Reads the store that the key opens read now (registryFilePath()).
    RegistryReadAhead();
    ~RegistryReadAhead();
    RegistryReadAhead(const RegistryReadAhead&) = delete;
    RegistryReadAhead& operator=(const RegistryReadAhead&) = delete;

    // Whether a key open took the keys read ahead.
    bool taken() const;

    struct State;

private:
    std::unique_ptr<State> mState;
};

// What a key open takes: the keys read ahead of the store it opened at `path`, which is now in
// the state `opened`, and when their read began (the system's coarse clock); nothing when there
// is no read ahead or it may not stand for this file, or when `opened` is null (the open found
// no file to read, or needs no read). Either way the read ahead is used up: this waits for it.
struct TakenStore {
    registry::Hive hive;
    timespec readAt{};
};
std::optional<TakenStore> takeRegistryReadAhead(const QString& path, const struct stat* opened);

} // namespace platform
