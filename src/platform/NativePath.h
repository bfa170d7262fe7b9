#pragma once
// Turns a program path (built with backslashes, possibly with a drive letter) into a native one.
//
// Backslashes become slashes. A leading drive "X:" maps through the Wine prefix: the prefix's
// dosdevices/x: when it exists, else (for drive C only) the prefix's drive_c; any other drive that
// the prefix does not know is error 76 (path not found). Each component that exists on disk is
// then matched without regard to letter case, as Wine does; the first component that matches
// nothing and everything after it are kept as written. Below a drive, "." and ".." are resolved
// by the text as Windows resolves them, ".." stopping at the drive's root ("C:\..\x" is "C:\x"),
// so a drive path always lands inside the drive's folder.

#include <QString>

namespace platform {

// $WINEPREFIX when set and not empty, else ~/.wine; no trailing slash.
QString winePrefix();

QString toNativePath(const QString& programPath);

} // namespace platform
