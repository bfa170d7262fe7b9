#pragma once
// Runs a child scenario of this test executable from another place: a copy (or hard link) of the
// executable laid beside a generated installation, so that the program finds everything beside
// its own file as it does when a user starts it. Also takes snapshots of file trees.

#include "support/TestRegistry.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport {

// Puts this test executable at `path` (a hard link where the file system allows it, else a copy).
bool placeTestExecutable(const QString& path);

// Starts `executable` with only the named child scenario; waits at most timeoutMs, then kills it.
ChildResult runChildProgram(const QString& executable, const QString& scenario, int timeoutMs,
                            const QStringList& extraEnvironment = {});

// Every entry below `folder`, keyed by its relative path: "dir/" for a folder, "name -> target"
// text for a symbolic link, "special" for a FIFO or socket, else the size and a content hash.
// Entries whose relative path starts with one of `skip` are left out. Links are never followed.
QMap<QString, QString> treeSnapshot(const QString& folder, const QStringList& skip = {});

} // namespace testsupport
