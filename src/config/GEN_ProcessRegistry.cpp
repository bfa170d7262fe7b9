#include "config/GEN_ProcessRegistry.h"

#include "config/GEN_LevelsResolution.h"
#include "core/GEN_NameList.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/Protocol.h"
#include "platform/Elements.h"

namespace {
GEN_Resolution gResolution;
}

const GEN_Resolution& GEN_LastResolution() {
    return gResolution;
}

QString GEN_ProcessRegistry() {
    errors::Protocol p(QStringLiteral("GEN_GeneralRoutines"),
                       QStringLiteral("GEN_ProcessRegistry"));
    gResolution = GEN_Resolution{};
    QString result;
    int32_t index = 0;
    QString installMethod;
    QString package;
    GEN_LevelsSteps steps;
    QString levelsDirectory;

    p.run([&] {
        p.statement([&] { index = GEN_NameListIndex(); });
        p.statement(
            [&] { installMethod = platform::element(gListRecords, index + 1).InstallMethod; });
        p.statement([&] { package = platform::element(gListRecords, index + 1).Package; });
        GEN_ResolveLevels(steps, [&](auto&& step) { p.statement(step); });
        gResolution.pathKey = steps.pathKeyBuffer.left(steps.pathKeyCount);
        gResolution.gamePath = steps.gamePath;
        gResolution.levels = steps.levels;
        p.statement([&] {
            levelsDirectory =
                steps.gamePath + QLatin1Char('\\') + steps.levels + QLatin1Char('\\') + package;
        });
        p.statement([&] { gsFromToDirectory = gsAppPath + QLatin1Char('\\') + package; });
        p.statement([&] { gsLevelsDirectory = levelsDirectory; });
        p.statement([&] {
            result = installMethod;
            gResolution.complete = true;
        });
    });
    // The folders are opened once, here; the checks and the copy or delete use these.
    if (gResolution.complete)
        gResolution.folders =
            GEN_BindEntryFolders(gsAppPath, gResolution.gamePath, gResolution.levels, package);
    return result;
}

GEN_Resolution& GEN_LastResolutionForWrite() {
    return gResolution;
}
