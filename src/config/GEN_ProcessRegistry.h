#pragma once
// Works out, for the current entry of the main list, where its files come from and where the
// game keeps its levels: sets gsFromToDirectory and gsLevelsDirectory and returns the entry's
// install method (the empty text when the error handler leaves the procedure early).

#include <QString>

QString GEN_ProcessRegistry();

// What the last call found on its way, for the install checks: the registry location as the
// configuration names it, the game path read there, the levels name, and whether the call ran to
// its end (so that the two directories belong to the entry it was called for).
struct GEN_Resolution {
    bool complete = false;
    QString pathKey;
    QString gamePath;
    QString levels; // the levels name as the LEVELS setting gave it
};
const GEN_Resolution& GEN_LastResolution();
