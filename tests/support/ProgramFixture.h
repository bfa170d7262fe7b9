#pragma once
// A clean program state for each test case: the error library initialised, the globals empty,
// every window unloaded, no modal answers pending. Also lays out small installations on disk.

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace testsupport {

// Unloads every window, clears the globals and initialises the error library.
void resetProgram();

// The fixture folder of the test suite.
QString dataPath(const QString& relative);

// Writes a file (creating its folders); the bytes are written as given.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// The number of the run-time error that fn raised, 0 when it ran through.
int raisedError(const std::function<void()>& fn);

} // namespace testsupport
