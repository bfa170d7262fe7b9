#pragma once
// The levels-directory resolution, written once: read PATHKEY, cut the sub-key out of it, open
// the key, read the value "Path", turn it into the game path, close the key, read LEVELS and take
// the levels name. Each step runs through the caller's `statement`: under the statement protocol
// for Install and Uninstall (Retry and Ignore act per step), or directly for the installed marks,
// where a failing step ends the resolution with no levels folder.
//
// Then the entry's folders are bound: opened once, as descriptors, so that the checks in front of
// an operation and the operation itself work on the same folders.

#include "config/CFG_Configuration.h"
#include "config/REG_RegistryFunctions.h"
#include "platform/Registry.h"
#include "platform/Strings.h"
#include "platform/shell/BoundFolder.h"

#include <QString>
#include <QVariant>

// What the steps work on, in the order the resolution prepares it.
struct GEN_LevelsSteps {
    QString pathKeyBuffer;
    QVariant value;
    QString levelsBuffer;
    QString configPath;
    int32_t pathKeyCount = 0;
    QString leftCut;
    QString subKey;
    platform::HKEY key = 0;
    QString gamePath;
    QString levels;
    int64_t levelsCount = 0;
};

// Runs the steps, each as one `statement(fn)`.
template <class Statement> void GEN_ResolveLevels(GEN_LevelsSteps& s, Statement&& statement) {
    statement([&] { s.pathKeyBuffer = CFG_NewBuffer(); });
    statement([&] { s.value = QVariant(); });
    statement([&] { s.levelsBuffer = CFG_NewBuffer(); });
    statement([&] { s.configPath = CFG_ConfigPath(); });
    statement([&] {
        s.pathKeyCount = CFG_ReadProfile(QStringLiteral("PATHKEY"), QStringLiteral("NOPATHKEY"),
                                         s.pathKeyBuffer, s.configPath);
    });
    statement([&] { s.leftCut = CFG_PathKeyFirstCut(s.pathKeyBuffer, s.pathKeyCount); });
    statement([&] { s.subKey = CFG_PathKeySecondCut(s.leftCut, s.pathKeyCount); });
    statement([&] {
        platform::RegOpenKeyExA(platform::HKEY_LOCAL_MACHINE, s.subKey, 0,
                                platform::KEY_QUERY_VALUE, &s.key);
    });
    statement([&] { REG_ReadValue(s.key, QStringLiteral("Path"), s.value); });
    statement([&] { s.gamePath = REG_ValueText(s.value); });
    statement([&] { platform::RegCloseKey(s.key); });
    statement([&] {
        CFG_ReadProfile(QStringLiteral("LEVELS"), QStringLiteral("NOLEVELS"), s.levelsBuffer,
                        s.configPath);
    });
    statement([&] { s.levels = platform::Trim(s.levelsBuffer); });
    statement([&] { s.levelsCount = s.levels.size(); });
    statement([&] { s.levels = platform::Left(s.levels, s.levelsCount - 1); });
}

// The entry's folders, each opened once: the program folder (gsAppPath: the folder held since
// start-up, a descriptor of its own for this resolution), the game folder
// (beneath its drive's folder), the levels folder (beneath the game folder) and the entry's
// Package. A folder that could not be opened is not held and says why (BoundFolder::error).
struct GEN_EntryFolders {
    platform::BoundFolder program;
    platform::BoundFolder game;
    platform::BoundFolder levels;
    QString levelsName; // as the LEVELS setting gave it
    QString package;

    // The levels folder for a copy: made beneath the game folder when it is missing.
    const platform::BoundFolder& levelsForWrite();
};

// Opens the folders of an entry whose Package is `package`, from the program folder `appPath`,
// the game path and the levels name that the steps gave. Never raises.
GEN_EntryFolders GEN_BindEntryFolders(const QString& appPath, const QString& gamePath,
                                      const QString& levelsName, const QString& package);
