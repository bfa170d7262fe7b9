#pragma once
// Ends the program at once: every file that the program's file statements opened is flushed and
// closed, then the process exits with code 0. No window's unload handling runs.

[[noreturn]] void LibErr_EndProgram();
