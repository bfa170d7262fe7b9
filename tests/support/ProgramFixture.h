#pragma once
// A clean program state for each test case: the error library initialised, the globals empty,
// every window unloaded, no modal answers pending. Also lays out small installations on disk.

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace testsupport {

// Fails the running test on modal answers still queued, then unloads every window, clears the
// globals and initialises the error library.
void resetProgram();

// The program's windows, where a test executable links them (ProgramWindows.cpp registers them):
// installed into the logic before any test runs, and unloaded by every resetProgram().
int registerProgramWindows(std::function<void()> install, std::function<void()> unload);
void installProgramWindows();

// The fixture folder of the test suite.
QString dataPath(const QString& relative);

// Writes a file (creating its folders); the bytes are written as given.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// Waits until the file's last change lies before the clock that file times are taken from, as a
// catalog the program starts with does (a change within the clock's current tick is one that a
// read ahead cannot tell from a later one, so it reads the file itself then).
void letTheFileAge(const QString& path);

// The number of the run-time error that fn raised, 0 when it ran through.
int raisedError(const std::function<void()>& fn);

} // namespace testsupport
