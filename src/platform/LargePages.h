#pragma once
// A hint for large buffers that are about to be filled: the whole 2 MiB blocks inside them are
// backed by large pages when the system allows it, so filling tens of megabytes costs a few dozen
// page faults instead of thousands. Where the system does not take the hint, nothing changes.

#include <cstddef>

namespace platform {

void preferLargePages(void* data, std::size_t size);

} // namespace platform
