#pragma once
// The folder copy and the folder delete of install and uninstall, each one shell operation with
// every option at its default, confined to the entry's own folders: `folders` are the ones its
// resolution opened (the paths it left in gsFromToDirectory and gsLevelsDirectory name them).
// What lies outside them is refused by the shell in its error window.

#include <QString>

struct GEN_EntryFolders;

// Copies every file and sub-folder of `source` into `destination`, creating it when missing
// (and the levels folder beneath the held game folder with it). Where the program folder holds
// no folder of the entry's Package but an archive of that name (Pack1.zip, .7z, .tar, .tar.gz,
// .tar.xz, .tar.zst), the archive's entries are installed into `destination` instead.
void FILE_CopyDirectory(QString source, QString destination, GEN_EntryFolders& folders);
// Removes `directory` with everything in it.
void FILE_DeleteDirectory(QString directory, const GEN_EntryFolders& folders);
