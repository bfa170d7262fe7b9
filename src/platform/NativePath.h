#pragma once
// Turns a program path (built with backslashes, possibly with a drive letter) into a native one.

#include <QString>

namespace platform {

QString toNativePath(const QString& programPath);

} // namespace platform
