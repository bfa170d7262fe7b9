/*
 * Rounds a buffer inward to block bounds before advising the kernel.
 */
#include "platform/LargePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform {

void preferLargePages(void* data, std::size_t size) {
    constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t last = (start + size) & ~(kLarge - 1);
    // A buffer from 1 to 1.5 MiB gives first 2 MiB, last 0; the unsigned difference would wrap.
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace platform
