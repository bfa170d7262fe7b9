#pragma once
// What tells one state of a file from another (device, inode, size, modification and change
// times to the nanosecond), and whether what was read of a file in one state may be kept for a
// later read that finds it in the same state. A file changed within two seconds of its read may
// change again within the same tick of the file system's clock, keeping its size and times: what
// was read of it is kept only within the batch (one click) that read it.

#include <cstdint>
#include <ctime>
#include <sys/stat.h>

namespace platform {

struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t mtimeSeconds = 0;
    long mtimeNanoseconds = 0;
    int64_t ctimeSeconds = 0;
    long ctimeNanoseconds = 0;

    // Which times tell the states apart: a reader that keeps what it read within a batch even
    // across a rewrite that keeps the file's size and modification time counts that time alone.
    enum class Times { ModifiedAndChanged, Modified };

    FileState() = default;
    explicit FileState(const struct stat& st, Times times = Times::ModifiedAndChanged)
        : device(st.st_dev), inode(st.st_ino), size(st.st_size), mtimeSeconds(st.st_mtim.tv_sec),
          mtimeNanoseconds(st.st_mtim.tv_nsec) {
        if (times == Times::ModifiedAndChanged) {
            ctimeSeconds = st.st_ctim.tv_sec;
            ctimeNanoseconds = st.st_ctim.tv_nsec;
        }
    }
    bool operator==(const FileState&) const = default;

    // Whether the file last changed before `moment` (the system's real-time clock).
    bool changedBefore(const timespec& moment) const {
        return ctimeSeconds < moment.tv_sec ||
               (ctimeSeconds == moment.tv_sec && ctimeNanoseconds < moment.tv_nsec);
    }
};

// What was read of a file, kept with the state it was read in.
struct KeptRead {
    FileState state;
    bool settled = false; // kept for any later read, not only within its batch
    uint64_t batch = 0;   // the batch that read it (0 for none)

    KeptRead() = default;
    // A read made at `readAt` of the file in `state`, within `batch`.
    KeptRead(const FileState& read, const timespec& readAt, uint64_t inBatch)
        : state(read), batch(inBatch) {
        constexpr int64_t kSettledSeconds = 2;
        const int64_t changed =
            read.mtimeSeconds > read.ctimeSeconds ? read.mtimeSeconds : read.ctimeSeconds;
        settled = changed + kSettledSeconds < readAt.tv_sec;
    }
    // Whether it may stand for a read now, the file being in `now` within `currentBatch`.
    bool holdsFor(const FileState& now, uint64_t currentBatch) const {
        return state == now && (settled || (batch != 0 && batch == currentBatch));
    }
};

} // namespace platform
