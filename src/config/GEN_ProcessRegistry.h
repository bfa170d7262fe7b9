#pragma once
// Works out, for the current entry of the main list, where its files come from and where the
// game keeps its levels: sets gsFromToDirectory and gsLevelsDirectory and returns the entry's
// install method (the empty text when the error handler leaves the procedure early).

#include "config/GEN_LevelsResolution.h"

#include <QString>

// What one resolution found on its way, handed on to the install checks and the file routines:
// the registry location as the configuration names it, the game path read there, the levels
// name, the two directories as the globals receive them (the texts for messages), whether the
// resolution ran to its end (so that the directories belong to the entry it was for), and the
// entry's folders, opened once when it did.
struct GEN_Resolution {
    bool complete = false;
    QString pathKey;
    QString gamePath;
    QString levels;          // the levels name as the LEVELS setting gave it
    QString fromToDirectory; // as gsFromToDirectory: program directory, "\", Package
    QString levelsDirectory; // as gsLevelsDirectory: game path, "\", levels name, "\", Package
    GEN_EntryFolders folders;
};

QString GEN_ProcessRegistry();
// The same, also handing what it found to the caller in `resolution` (reset first).
QString GEN_ProcessRegistry(GEN_Resolution& resolution);
