#include "config/GEN_ProcessRegistry.h"

#include "config/CFG_Configuration.h"
#include "config/REG_RegistryFunctions.h"
#include "core/GEN_NameList.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/Protocol.h"
#include "platform/Elements.h"
#include "platform/Registry.h"
#include "platform/Strings.h"

#include <QVariant>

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
    QString pathKeyBuffer;
    QString levelsBuffer;
    QVariant value;
    QString configPath;
    int32_t pathKeyCount = 0;
    QString leftCut;
    QString subKey;
    platform::HKEY key = 0;
    QString gamePath;
    QString levels;
    int64_t levelsCount = 0;
    QString levelsDirectory;

    p.run([&] {
        p.statement([&] { index = GEN_NameListIndex(); });
        p.statement(
            [&] { installMethod = platform::element(gListRecords, index + 1).InstallMethod; });
        p.statement([&] { package = platform::element(gListRecords, index + 1).Package; });
        p.statement([&] { pathKeyBuffer = CFG_NewBuffer(); });
        p.statement([&] { value = QVariant(); });
        p.statement([&] { levelsBuffer = CFG_NewBuffer(); });
        p.statement([&] { configPath = CFG_ConfigPath(); });
        p.statement([&] {
            pathKeyCount = CFG_ReadProfile(QStringLiteral("PATHKEY"), QStringLiteral("NOPATHKEY"),
                                           pathKeyBuffer, configPath);
            gResolution.pathKey = pathKeyBuffer.left(pathKeyCount);
        });
        p.statement([&] { leftCut = CFG_PathKeyFirstCut(pathKeyBuffer, pathKeyCount); });
        p.statement([&] { subKey = CFG_PathKeySecondCut(leftCut, pathKeyCount); });
        p.statement([&] {
            platform::RegOpenKeyExA(platform::HKEY_LOCAL_MACHINE, subKey, 0,
                                    platform::KEY_QUERY_VALUE, &key);
        });
        p.statement([&] { REG_ReadValue(key, QStringLiteral("Path"), value); });
        p.statement([&] {
            gamePath = REG_ValueText(value);
            gResolution.gamePath = gamePath;
        });
        p.statement([&] { platform::RegCloseKey(key); });
        p.statement([&] {
            CFG_ReadProfile(QStringLiteral("LEVELS"), QStringLiteral("NOLEVELS"), levelsBuffer,
                            configPath);
        });
        p.statement([&] { levels = platform::Trim(levelsBuffer); });
        p.statement([&] { levelsCount = levels.size(); });
        p.statement([&] {
            levels = platform::Left(levels, levelsCount - 1);
            gResolution.levels = levels;
        });
        p.statement([&] {
            levelsDirectory = gamePath + QLatin1Char('\\') + levels + QLatin1Char('\\') + package;
        });
        p.statement([&] { gsFromToDirectory = gsAppPath + QLatin1Char('\\') + package; });
        p.statement([&] { gsLevelsDirectory = levelsDirectory; });
        p.statement([&] {
            result = installMethod;
            gResolution.complete = true;
        });
    });
    return result;
}
