/*
 * Keeps a list of close hooks, each entered once, and runs them in order of registration before
 * stdio is flushed and _exit skips destructors and atexit handlers.
 */
#include "platform/Process.h"

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {
std::vector<CloseHook>& hooks() {
    static std::vector<CloseHook> list;
    return list;
}
} // namespace

void registerCloseHook(CloseHook hook) {
    for (CloseHook h : hooks())
        if (h == hook)
            return;
    hooks().push_back(hook);
}

void endProcess(int exitStatus) {
    for (CloseHook h : hooks())
        h();
    std::fflush(nullptr);
    _exit(exitStatus);
}

} // namespace platform
