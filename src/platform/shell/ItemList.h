#pragma once
// The items an operation names: the packed list's entries, the checks on their text, and the
// names in a folder that a wildcard pattern matches.

#include "platform/shell/Descriptor.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace platform::shell {

bool hasWildcard(const QString& text);

// The pattern that the folder copy appends to its source: "\*.*" (or "/*.*") at the end.
bool endsWithAllPattern(const QString& text);

// The names of `names` (in the open folder `dir`) that the wildcard pattern matches, letter case
// ignored where the name is valid text ("*.*" matches every name, with or without a dot); folders
// left out when `filesOnly` (a link counts as a file).
std::vector<FolderEntry> matchPattern(int dir, const std::vector<FolderEntry>& names,
                                      const QString& pattern, bool filesOnly);

// The last name of a path, for messages (the path itself when it has none).
QString displayName(const QString& path);

} // namespace platform::shell
