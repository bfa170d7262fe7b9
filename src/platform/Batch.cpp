#include "platform/Batch.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace {
int gDepth = 0;
// Read by a file operation's work on a thread of its own too, while the window's thread opens
// and closes batches.
std::atomic<uint64_t> gCurrent{0};
uint64_t gLast = 0;
// What waits for the end of the outermost batch, in the order first asked for; asked for by an
// operation's work on its own thread too (an install's record), under this lock.
std::vector<std::pair<QString, std::function<void()>>> gWhenDone;
std::mutex gWhenDoneLock;
} // namespace

Batch::Batch() {
    if (gDepth++ == 0)
        gCurrent = ++gLast;
}

Batch::~Batch() {
    if (--gDepth != 0)
        return;
    gCurrent = 0;
    std::vector<std::pair<QString, std::function<void()>>> work;
    {
        const std::lock_guard lock(gWhenDoneLock);
        work = std::exchange(gWhenDone, {});
    }
    for (const auto& [key, fn] : work)
        fn();
}

uint64_t Batch::current() {
    return gCurrent;
}

void Batch::whenDone(const QString& key, std::function<void()> work) {
    std::unique_lock lock(gWhenDoneLock);
    if (gCurrent == 0) {
        lock.unlock();
        work();
        return;
    }
    for (auto& [k, fn] : gWhenDone) {
        if (k == key) {
            fn = std::move(work);
            return;
        }
    }
    gWhenDone.emplace_back(key, std::move(work));
}

} // namespace platform
