#pragma once
// Works out, for the current entry of the main list, where its files come from and where the
// game keeps its levels: sets gsFromToDirectory and gsLevelsDirectory and returns the entry's
// install method (the empty text when the error handler leaves the procedure early).

#include "config/GEN_LevelsResolution.h"

#include <QString>

QString GEN_ProcessRegistry();

// What the last call found on its way, for the install checks: the registry location as the
// configuration names it, the game path read there, the levels name, and whether the call ran to
// its end (so that the two directories belong to the entry it was called for), and the entry's
// folders, opened once when it did.
struct GEN_Resolution {
    bool complete = false;
    QString pathKey;
    QString gamePath;
    QString levels; // the levels name as the LEVELS setting gave it
    GEN_EntryFolders folders;
};
const GEN_Resolution& GEN_LastResolution();
// The same, for the copy that makes a missing levels folder beneath the held game folder.
GEN_Resolution& GEN_LastResolutionForWrite();
