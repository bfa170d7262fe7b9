#include "check/CHK_LevelsFolder.h"

#include "config/CFG_Configuration.h"
#include "config/REG_RegistryFunctions.h"
#include "platform/NativePath.h"
#include "platform/Registry.h"
#include "platform/RuntimeError.h"

#include <QFileInfo>
#include <QVariant>

namespace {
QString prefixOrigin() {
    return qEnvironmentVariableIsEmpty("WINEPREFIX") ? QStringLiteral("WINEPREFIX is not set")
                                                     : QStringLiteral("from WINEPREFIX");
}
} // namespace

CHK_Levels CHK_ResolveLevels() {
    CHK_Levels found;
    const QString configPath = CFG_ConfigPath();
    found.prefix = platform::winePrefix();

    QString pathKeyBuffer = CFG_NewBuffer();
    const int32_t count = CFG_ReadProfile(QStringLiteral("PATHKEY"), QStringLiteral("NOPATHKEY"),
                                          pathKeyBuffer, configPath);
    found.pathKey = pathKeyBuffer.left(count);
    QString levelsBuffer = CFG_NewBuffer();
    CFG_ReadProfile(QStringLiteral("LEVELS"), QStringLiteral("NOLEVELS"), levelsBuffer, configPath);
    found.levelsName = CFG_LevelsName(levelsBuffer);

    try {
        found.subKey = CFG_PathKeySecondCut(CFG_PathKeyFirstCut(pathKeyBuffer, count), count);
        found.keyNamed = true;
    } catch (const platform::RuntimeError&) {
        found.problem = QStringLiteral("PATHKEY \"%1\" of Quillmere.INI names no registry key (it "
                                       "reads HKEY_LOCAL_MACHINE\\<key>\\Path)")
                            .arg(found.pathKey);
        return found;
    }
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\") + found.subKey;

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
    platform::HKEY handle = 0;
    if (platform::RegOpenKeyExA(platform::HKEY_LOCAL_MACHINE, found.subKey, 0,
                                platform::KEY_QUERY_VALUE, &handle) != platform::ERROR_SUCCESS) {
        found.problem = QStringLiteral("the key %1 is not in the registry of the Wine prefix %2")
                            .arg(key, found.prefix);
        return found;
    }
    QVariant value;
    const int32_t status = REG_ReadValue(handle, QStringLiteral("Path"), value);
    platform::RegCloseKey(handle);
    found.gamePath = REG_ValueText(value);
    if (status != platform::ERROR_SUCCESS || found.gamePath.isEmpty()) {
        found.problem =
            status == platform::ERROR_SUCCESS
                ? QStringLiteral("the value \"Path\" of the key %1 is empty").arg(key)
                : QStringLiteral("the key %1 has no text value \"Path\" in the Wine prefix %2")
                      .arg(key, found.prefix);
        return found;
    }
    try {
        found.gameFolder = platform::toNativePath(found.gamePath);
        found.levelsFolder =
            platform::toNativePath(found.gamePath + QLatin1Char('\\') + found.levelsName);
    } catch (const platform::RuntimeError&) {
        found.problem = QStringLiteral("the game folder %1 (the value \"Path\" of %2) lies on a "
                                       "drive that the Wine prefix %3 does not have")
                            .arg(found.gamePath, key, found.prefix);
        return found;
    }
    if (!QFileInfo(found.gameFolder).isDir())
        found.problem = QStringLiteral("the game folder %1 (the value \"Path\" of %2) does not "
                                       "exist: %3")
                            .arg(found.gamePath, key, found.gameFolder);
    return found;
}
