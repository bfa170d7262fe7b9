#pragma once
// The registry below HKEY_LOCAL_MACHINE, read from the Wine prefix's own store of that hive,
// <prefix>/system.reg. Each call looks at the file's state (device, inode, size, modification
// time in nanoseconds) and parses it again only when that has changed since the last parse, or
// when the file had been changed within two seconds of that parse (a change within the same tick
// of the file system's clock keeps size and time), so an edit made while the program runs is seen
// at the next call; within one batch (platform/Batch.h) such a file is parsed once. At start-up
// the store is read ahead while the window is built (RegistryReadAhead.h), and the first call
// takes those keys instead of parsing the file only when it is the same file, unchanged. Nothing
// is ever written. Key and value names are
// matched without regard to case. In a 64-bit prefix a key below Software is looked up below
// Software\Wow6432Node first, as a 32-bit Windows program sees it.
//
// The calls keep the shape and the status codes of the Windows ones.

#include "platform/RegistryHive.h"

#include <QString>
#include <QtGlobal>
#include <cstdint>

namespace platform {

using HKEY = int32_t;
constexpr HKEY HKEY_LOCAL_MACHINE = static_cast<HKEY>(0x80000002u);

constexpr int32_t ERROR_SUCCESS = 0;
constexpr int32_t ERROR_FILE_NOT_FOUND = 2;
constexpr int32_t ERROR_INVALID_HANDLE = 6;
constexpr int32_t ERROR_INVALID_PARAMETER = 87;
constexpr int32_t ERROR_MORE_DATA = 234;

constexpr uint32_t KEY_QUERY_VALUE = 0x0001;

// The store that HKEY_LOCAL_MACHINE is read from: <prefix>/system.reg.
QString registryFilePath();

// The most that is read of the store: a larger one holds no keys, as one that cannot be read.
constexpr qint64 kRegistryFileLimit = registry::kStoreFileLimit;

// Why the store could not be read when it was last looked at: 0 when it was read, else the
// reason (ENOENT when it is missing, EACCES, EISDIR, ENXIO for a FIFO, EFBIG beyond the bound).
int registryReadError();

// Opens a sub-key (backslashes between its parts; empty = the parent key itself). Only
// HKEY_LOCAL_MACHINE and keys opened from it are known. 0 and the handle, or 2 when the key is
// missing.
int32_t RegOpenKeyExA(HKEY parent, const QString& subKey, uint32_t options, uint32_t access,
                      HKEY* result);
// Type and data of a value. With `data` null only the type and the size are reported. The size
// is in bytes, text in the program's 8-bit form (UTF-8) with its terminating NUL when the store
// has one. A buffer smaller than the data gives 234 and the size needed. An empty or null name is
// the key's default value.
int32_t RegQueryValueExA(HKEY key, const QString& valueName, uint32_t* reserved, uint32_t* type,
                         void* data, uint32_t* size);
int32_t RegCloseKey(HKEY key);

} // namespace platform
