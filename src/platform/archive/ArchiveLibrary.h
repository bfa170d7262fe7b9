#pragma once
// libarchive, loaded when the program first reads an archive (an install or a check of a pack
// that is one) instead of when it starts: a start that reads no archive maps none of it nor what
// it needs (libxml2, nettle, bz2, acl). The functions the reader calls are looked up once, all of
// them or none.

#include <archive.h>
#include <archive_entry.h>
#include <optional>

namespace platform::archive {

#define QUILLMERE_ARCHIVE_FUNCTIONS(X)                                                             \
    X(archive_entry_filetype)                                                                      \
    X(archive_entry_hardlink)                                                                      \
    X(archive_entry_hardlink_utf8)                                                                 \
    X(archive_entry_is_encrypted)                                                                  \
    X(archive_entry_mode)                                                                          \
    X(archive_entry_mtime)                                                                         \
    X(archive_entry_mtime_is_set)                                                                  \
    X(archive_entry_pathname)                                                                      \
    X(archive_entry_pathname_utf8)                                                                 \
    X(archive_entry_size)                                                                          \
    X(archive_entry_size_is_set)                                                                   \
    X(archive_entry_symlink)                                                                       \
    X(archive_entry_symlink_utf8)                                                                  \
    X(archive_error_string)                                                                        \
    X(archive_filter_bytes)                                                                        \
    X(archive_read_data_block)                                                                     \
    X(archive_read_free)                                                                           \
    X(archive_read_new)                                                                            \
    X(archive_read_next_header)                                                                    \
    X(archive_read_open_fd)                                                                        \
    X(archive_read_open_memory)                                                                    \
    X(archive_read_support_filter_gzip)                                                            \
    X(archive_read_support_filter_xz)                                                              \
    X(archive_read_support_filter_zstd)                                                            \
    X(archive_read_support_format_7zip)                                                            \
    X(archive_read_support_format_tar)                                                             \
    X(archive_read_support_format_zip)

// The library's functions the reader calls, each under its own name.
struct ArchiveFunctions {
#define QUILLMERE_ARCHIVE_MEMBER(name) decltype(&::name) name = nullptr;
    QUILLMERE_ARCHIVE_FUNCTIONS(QUILLMERE_ARCHIVE_MEMBER)
#undef QUILLMERE_ARCHIVE_MEMBER
};

// The system's libarchive (by its soname), loaded on the first call from any thread and kept;
// nullptr when it cannot be loaded or lacks a function, and then on every later call too.
const ArchiveFunctions* archiveFunctions();

// Loads the library of that file name and looks up every function in it; nothing when it
// cannot be loaded or one is missing (the library is then let go again).
std::optional<ArchiveFunctions> loadArchiveFunctions(const char* library);

} // namespace platform::archive
