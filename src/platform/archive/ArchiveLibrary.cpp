/*
 * Loads a shared library at run time and fills a table of typed function pointers from it, which
 * the archive reader then calls through.
 */
#include "platform/archive/ArchiveLibrary.h"

#include <dlfcn.h>

namespace platform::archive {

std::optional<ArchiveFunctions> loadArchiveFunctions(const char* library) {
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::nullopt;
    ArchiveFunctions functions;
    bool whole = true;
// One lookup for each name in the header's list; a single missing function makes the whole table
// unusable.
#define QUILLMERE_ARCHIVE_LOOKUP(name)                                                             \
    functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));                  \
    whole = whole && functions.name != nullptr;
    QUILLMERE_ARCHIVE_FUNCTIONS(QUILLMERE_ARCHIVE_LOOKUP)
#undef QUILLMERE_ARCHIVE_LOOKUP
    if (!whole) {
        ::dlclose(handle);
        return std::nullopt;
    }
    return functions; // the library stays loaded for as long as the program runs
}

const ArchiveFunctions* archiveFunctions() {
    // A function-local static is initialised once even when threads race here, and a failed load
    // is kept as well.
    static const std::optional<ArchiveFunctions> loaded =
        loadArchiveFunctions(QUILLMERE_ARCHIVE_LIBRARY);
    return loaded ? &*loaded : nullptr;
}

} // namespace platform::archive
