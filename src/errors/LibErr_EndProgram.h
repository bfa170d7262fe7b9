#pragma once
// Ends the program at once: every file that the program's file statements opened is flushed and
// closed, then the process exits. No window's unload handling runs. Exit and the main window's
// close end it with 0; Abort in a run-time error message and OK in the internal-error message
// with LIBERR_EXIT_AFTER_ERROR, so that whoever started the program sees that the run failed.

constexpr int LIBERR_EXIT_AFTER_ERROR = 3;

[[noreturn]] void LibErr_EndProgram(int exitStatus = 0);
