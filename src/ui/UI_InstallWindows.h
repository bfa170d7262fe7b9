#pragma once
// Installs the program's windows into the logic below them: the main window that Main shows, its
// list that the record views fill and the levels resolution reads, and the message dialog that
// the central run-time error handler shows. Called at start-up, before Main; calling it again
// changes nothing.
void UI_InstallWindows();
