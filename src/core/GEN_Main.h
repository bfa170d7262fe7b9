#pragma once
// The program's start: the error library first, then the program directory, then the main window.
void Main();
