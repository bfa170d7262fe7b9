#pragma once
// Where the game's levels folder is for the collection in gsAppPath, told on the terminal: the
// registry key that Quillmere.INI names, the game folder the current Wine prefix gives there and
// the levels folder inside it, or why there is none. The one place where the command line (the
// help text and the collection check) works this out; it makes the configuration and registry
// reads of the program's own resolution and changes nothing.

#include <QString>

struct CHK_Levels {
    QString pathKey;       // PATHKEY as read (its default NOPATHKEY when missing)
    bool keyNamed = false; // PATHKEY could be cut into a key below HKEY_LOCAL_MACHINE
    QString subKey;        // that key
    QString prefix;        // the Wine prefix whose registry is read
    QString gamePath;      // the registry's value "Path" there, as the program reads it
    QString gameFolder;    // the same as a native folder (empty when it cannot be told)
    QString levelsName;    // LEVELS as the program reads it (its default NOLEVELS when missing)
    QString levelsFolder;  // the levels folder as a native folder (empty when it cannot be told)
    QString problem;       // why there is no game folder to install into; empty when there is
};

CHK_Levels CHK_ResolveLevels();
