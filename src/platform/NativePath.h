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
//
// A path rooted with a backslash but without a drive ("\Games\x") lies on the current drive, which
// for a program started in the prefix is C:. A share or device path ("\\server\share",
// "\\?\C:\x", "\\.\pipe", also written with slashes) names nothing on the prefix's drives: error
// 76. A path rooted with a slash is a native path (the program's own folder is one) and stays
// as it is, its components matched without regard to case.

#include <QString>

namespace platform {

// $WINEPREFIX when set and not empty, else ~/.wine; no trailing slash.
QString winePrefix();

QString toNativePath(const QString& programPath);

// A path that the registry or a Windows program gives: always on one of the prefix's drives. A
// drive path maps as above; any other path, rooted with either separator or not rooted at all,
// lies on drive C: ("/Games/x" and "\Games\x" are both "C:\Games\x"). Error 76 for a share or
// device path and for a drive the prefix does not have.
QString toDrivePath(const QString& programPath);
// The folder of the drive that such a path lies on (error 76 as above).
QString driveFolder(const QString& programPath);
// Both at once, the drive's folder looked up once.
struct DrivePath {
    QString folder; // driveFolder(programPath)
    QString native; // toDrivePath(programPath)
    // Only from openDrivePath: the drive's folder opened (or -1), and why it could not be.
    int folderFd = -1;
    int folderError = 0;
};
DrivePath toDrivePathAndFolder(const QString& programPath);
// The same, the drive's folder opened (O_DIRECTORY, close-on-exec) where the others look at it:
// the caller owns folderFd; -1 with folderError where the folder is there but cannot be opened.
DrivePath openDrivePath(const QString& programPath);

// Whether the path begins with two separators: a share ("\\server\share") or a device path
// ("\\?\", "\\.\").
bool isSharePath(const QString& programPath);

} // namespace platform
