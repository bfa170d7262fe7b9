#pragma once
// The folder copy and the folder delete of install and uninstall, each one shell operation with
// every option at its default.

#include <QString>

// Copies every file and sub-folder of `source` into `destination`, creating it when missing.
void FILE_CopyDirectory(QString source, QString destination);
// Removes `directory` with everything in it.
void FILE_DeleteDirectory(QString directory);
