/*
 * Opens an entry's program, game and levels folders, each of the last two beneath a folder already
 * held, and makes a missing levels folder only when a copy asks for it.
 */
#include "config/GEN_LevelsResolution.h"

#include "platform/NativePath.h"

#include <cerrno>

const platform::BoundFolder& GEN_EntryFolders::levelsForWrite() {
    // A folder that failed for another reason than being missing keeps its error.
    if (!levels.valid() && levels.error() == ENOENT && game.valid())
        levels = platform::bindBeneath(game, levelsName, true);
    return levels;
}

GEN_EntryFolders GEN_BindEntryFolders(const QString& appPath, const QString& gamePath,
                                      const QString& levelsName, const QString& package) {
    GEN_EntryFolders f;
    f.levelsName = levelsName;
    f.package = package;
    try {
        // The program folder held since start-up, never opened again by its path.
        f.program = platform::bindProgramFolder(appPath);
        f.game = gamePath.isEmpty() ? platform::BoundFolder::failed(ENOENT, gamePath)
                                    : platform::bindDriveFolder(gamePath);
        f.levels = platform::bindBeneath(f.game, levelsName, false);
    } catch (...) {
        // A throw halfway lets go of the folders already bound, so no partial set is returned.
        f = GEN_EntryFolders{};
        f.levelsName = levelsName;
        f.package = package;
    }
    return f;
}
