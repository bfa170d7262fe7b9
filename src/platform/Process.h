#pragma once
// Ending the run: every file that the program's file statements opened is closed, buffered
// output is flushed, and the process ends at once with the exit status given. No window handling
// runs.

namespace platform {

// Things to close when the run ends (the file statements register their table here).
using CloseHook = void (*)();
void registerCloseHook(CloseHook hook);

[[noreturn]] void endProcess(int exitStatus);

} // namespace platform
