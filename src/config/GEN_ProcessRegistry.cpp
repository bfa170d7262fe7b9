/*
 * Turns the current list entry into its source and levels directories, with the steps run as
 * statements of the error protocol. The entry gives the install method and Package, and
 * GEN_ResolveLevels gives the game path and levels name. The joined texts go to two globals and to
 * the resolution, and the folders are bound after the run.
 */
#include "config/GEN_ProcessRegistry.h"

#include "config/GEN_LevelsResolution.h"
#include "core/GEN_NameList.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/Protocol.h"
#include "platform/Elements.h"

QString GEN_ProcessRegistry() {
    GEN_Resolution unused;
    return GEN_ProcessRegistry(unused);
}

QString GEN_ProcessRegistry(GEN_Resolution& resolution) {
    errors::Protocol p(QStringLiteral("GEN_GeneralRoutines"),
                       QStringLiteral("GEN_ProcessRegistry"));
    // Clears what an earlier entry left, its held folders included.
    resolution = GEN_Resolution{};
    QString result;
    int32_t index = 0;
    QString installMethod;
    QString package;
    GEN_LevelsSteps steps;
    QString levelsDirectory;

    p.run([&] {
        p.statement([&] { index = GEN_NameListIndex(); });
        // The list index counts from 0 and the records from 1, so index 0 takes record 1.
        p.statement(
            [&] { installMethod = platform::element(gListRecords, index + 1).InstallMethod; });
        p.statement([&] { package = platform::element(gListRecords, index + 1).Package; });
        GEN_ResolveLevels(steps, [&](auto&& step) { p.statement(step); });
        resolution.pathKey = steps.pathKeyBuffer.left(steps.pathKeyCount);
        resolution.gamePath = steps.gamePath;
        resolution.levels = steps.levels;
        p.statement([&] {
            levelsDirectory =
                steps.gamePath + QLatin1Char('\\') + steps.levels + QLatin1Char('\\') + package;
        });
        p.statement([&] {
            gsFromToDirectory = gsAppPath + QLatin1Char('\\') + package;
            resolution.fromToDirectory = gsFromToDirectory;
        });
        p.statement([&] {
            gsLevelsDirectory = levelsDirectory;
            resolution.levelsDirectory = levelsDirectory;
        });
        // Set together and last, so a run that ends early returns the empty text with `complete`
        // false, and no folders are bound.
        p.statement([&] {
            result = installMethod;
            resolution.complete = true;
        });
    });
    // The folders are opened once, here; the checks and the copy or delete use these.
    if (resolution.complete)
        resolution.folders =
            GEN_BindEntryFolders(gsAppPath, resolution.gamePath, resolution.levels, package);
    return result;
}
