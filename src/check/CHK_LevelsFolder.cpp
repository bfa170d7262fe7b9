/*
 * Works out the game and levels folders by running the program's own resolution steps without
 * stopping at a failure, then explains the result. Afterwards it tests the outcome from the
 * outside in: PATHKEY, the Wine prefix, its registry file, the key, the value "Path", the game
 * folder and at last the levels folder. The first test that fails sets the problem text, and what
 * was learned up to there stays filled in. An empty problem is the sign of success, so each
 * failing branch has to set it.
 */
#include "check/CHK_LevelsFolder.h"

#include "config/GEN_LevelsResolution.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/NativePath.h"
#include "platform/Registry.h"
#include "platform/RuntimeError.h"

#include <QFileInfo>
#include <cerrno>

namespace {
// A WINEPREFIX that is set but empty counts as not set.
QString prefixOrigin() {
    return qEnvironmentVariableIsEmpty("WINEPREFIX") ? QStringLiteral("WINEPREFIX is not set")
                                                     : QStringLiteral("from WINEPREFIX");
}

// The steps of the resolution that cut PATHKEY into the sub-key (counted from 0, in the order
// GEN_ResolveLevels runs them).
constexpr int kFirstCutStep = 5;
// Both numbers are positions in GEN_ResolveLevels; a step added or moved before them there must be
// followed here, or a bad PATHKEY is no longer recognised.
constexpr int kSecondCutStep = 6;
} // namespace

CHK_Levels CHK_ResolveLevels() {
    CHK_Levels found;
    found.prefix = platform::winePrefix();

    // The program's own steps, each run once; the first one that fails is remembered and the
    // rest go on, as Ignore would let them, so that what they give can still be told.
    GEN_LevelsSteps steps;
    // Counts the steps from 0; failedStep stays -1 while none has failed.
    int step = 0;
    int failedStep = -1;
    // Called by GEN_ResolveLevels once for each step. Only RuntimeError is swallowed; another
    // exception still leaves the function.
    GEN_ResolveLevels(steps, [&](auto&& fn) {
        try {
            fn();
        } catch (const platform::RuntimeError&) {
            // Later failures are often just the result of an earlier one, so the first index is
            // kept.
            if (failedStep < 0)
                failedStep = step;
        }
        // Advances after a failed step as well; otherwise the indexes would slip and no longer
        // match the two constants.
        ++step;
    });
    // The buffer may be longer than the value, so it is cut to the count that was read.
    found.pathKey = steps.pathKeyBuffer.left(steps.pathKeyCount);
    found.levelsName = steps.levels;

    if (failedStep == kFirstCutStep || failedStep == kSecondCutStep) {
        found.problem = QStringLiteral("PATHKEY \"%1\" of Quillmere.INI names no registry key (it "
                                       "reads HKEY_LOCAL_MACHINE\\<key>\\Path)")
                            .arg(found.pathKey);
        return found;
    }
    found.subKey = steps.subKey;
    found.keyNamed = true;
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\") + found.subKey;

    // A missing prefix or registry file would also leave the key unopened, so both are ruled out
    // before the key itself is blamed.
    if (!QFileInfo(found.prefix).isDir()) {
        found.problem =
            QStringLiteral("there is no Wine prefix at %1 (%2)").arg(found.prefix, prefixOrigin());
        return found;
    }
    if (!QFileInfo(platform::registryFilePath()).isFile()) {
        found.problem = QStringLiteral("the Wine prefix %1 has no registry yet (no system.reg; "
                                       "run wineboot once)")
                            .arg(found.prefix);
        return found;
    }
    if (steps.key == 0) {
        found.problem = QStringLiteral("the key %1 is not in the registry of the Wine prefix %2")
                            .arg(key, found.prefix);
        return found;
    }
    found.gamePath = steps.gamePath;
    // Two causes share the empty path: a valid value means that "Path" exists with no text, an
    // invalid one that no text value was found.
    if (found.gamePath.isEmpty()) {
        found.problem =
            steps.value.isValid()
                ? QStringLiteral("the value \"Path\" of the key %1 is empty").arg(key)
                : QStringLiteral("the key %1 has no text value \"Path\" in the Wine prefix %2")
                      .arg(key, found.prefix);
        return found;
    }

    // The folders as Install binds them: the game folder beneath its drive, the levels folder
    // strictly inside it.
    const GEN_EntryFolders folders =
        GEN_BindEntryFolders(gsAppPath, steps.gamePath, steps.levels, QString());
    found.gameFolder = folders.game.native();
    found.levelsFolder = folders.levels.native();
    // When binding gives no native levels folder, one is put together so that messages can still
    // name it: with LEVELS Data\Levels it is the game folder followed by /Data/Levels. The
    // replacement works on a copy, leaving steps.levels with its backslashes for the texts below.
    if (found.levelsFolder.isEmpty() && !found.gameFolder.isEmpty())
        found.levelsFolder = found.gameFolder + QLatin1Char('/') +
                             QString(steps.levels).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folders.game.valid()) {
        // The error is an errno value: ENODEV for a path with no usable drive, EXDEV or ELOOP for
        // a link that leads out, and the rest is told as a folder that does not exist.
        switch (folders.game.error()) {
        case ENODEV:
            found.problem =
                QStringLiteral("the game folder %1 (the value \"Path\" of %2) is a network share, "
                               "a device path or on a drive that the Wine prefix %3 does not have")
                    .arg(found.gamePath, key, found.prefix);
            break;
        case EXDEV:
        case ELOOP:
            found.problem = QStringLiteral("the game folder %1 (the value \"Path\" of %2) passes "
                                           "through a link that leads outside its drive")
                                .arg(found.gamePath, key);
            break;
        default:
            found.problem = QStringLiteral("the game folder %1 (the value \"Path\" of %2) does "
                                           "not exist: %3")
                                .arg(found.gamePath, key, found.gameFolder);
        }
        return found;
    }
    // Only reached with a valid game folder. A levels folder that does not exist yet is no
    // problem, so ENOENT leaves the text empty just as 0 does.
    switch (folders.levels.error()) {
    case 0:
    case ENOENT: // Install makes it
        break;
    case EINVAL:
        found.problem = QStringLiteral("LEVELS \"%1\" of Quillmere.INI names the game folder %2 "
                                       "itself, not a folder inside it")
                            .arg(steps.levels, found.gameFolder);
        break;
    case EXDEV:
    case ELOOP:
        found.problem = QStringLiteral("the levels folder %1 (LEVELS \"%2\" of Quillmere.INI) "
                                       "leads outside the game folder %3")
                            .arg(found.levelsFolder, steps.levels, found.gameFolder);
        break;
    default:
        found.problem = QStringLiteral("the levels folder %1 cannot be opened: %2")
                            .arg(found.levelsFolder, qt_error_string(folders.levels.error()));
    }
    return found;
}
