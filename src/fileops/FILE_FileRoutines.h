#pragma once
// The folder copy and the folder delete of install and uninstall, each one shell operation with
// every option at its default, confined to the entry's own folders: the entry is the one that
// GEN_ProcessRegistry resolved last, and its folders are the ones that resolution opened (the
// paths it left in gsFromToDirectory and gsLevelsDirectory name them). What lies outside them is
// refused by the shell in its error window.

#include <QString>

// Copies every file and sub-folder of `source` into `destination`, creating it when missing.
void FILE_CopyDirectory(QString source, QString destination);
// Removes `directory` with everything in it.
void FILE_DeleteDirectory(QString directory);
