#pragma once
// Installs the program's windows into the logic below them: the main window that Main shows, its
// list that the record views fill and the levels resolution reads, and the message dialog that
// the central run-time error handler shows. Called once at start-up, before Main; later calls do
// nothing.
void UI_InstallWindows();
