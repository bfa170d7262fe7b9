#pragma once
// openat2, the kernel's lookup that stays beneath a folder, for opening folders: the one wrapper
// every folder lookup of the engine goes through, with the RESOLVE_ flags it takes (defined here
// where the system's headers are older than the call).

#include <QByteArray>

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif
#ifndef RESOLVE_BENEATH
#define RESOLVE_NO_XDEV 0x01
#define RESOLVE_NO_MAGICLINKS 0x02
#define RESOLVE_NO_SYMLINKS 0x04
#define RESOLVE_BENEATH 0x08
#define RESOLVE_IN_ROOT 0x10
#endif

namespace platform::shell {

// The folder `path` opened beneath `base` with the given RESOLVE_ flags. -1 with errno; ENOSYS
// where the call is not at hand (an old kernel or a filter that forbids it), so the caller walks
// the names one at a time instead.
int openat2Folder(int base, const QByteArray& path, unsigned long long resolve);

// The same lookup for any item, opened with the open flags `flags` (O_CLOEXEC always added).
int openat2Item(int base, const QByteArray& path, int flags, unsigned long long resolve);

} // namespace platform::shell
