#include "fileops/INS_InstalledMarks.h"

#include "config/CFG_Configuration.h"
#include "config/GEN_ProcessRegistry.h"
#include "config/REG_RegistryFunctions.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "fileops/PackageSafety.h"
#include "platform/NativePath.h"
#include "platform/Registry.h"
#include "platform/RuntimeError.h"

#include <QFileInfo>
#include <QVariant>

CInstalledMarks& INS_InstalledMarks() {
    static CInstalledMarks marks;
    return marks;
}

void CInstalledMarks::refresh() {
    mResolved = false;
    mLevels = Levels{};
    mFolders.clear();
    mLookups = 0;
    mResolutions = 0;
}

bool CInstalledMarks::isInstalled(const CatalogRecord& entry) {
    return !folderOf(entry).isEmpty();
}

QString CInstalledMarks::folderOf(const CatalogRecord& entry) {
    if (entry.InstallMethod != QLatin1String("D"))
        return QString(); // an installer of its own: nothing to look for
    const auto known = mFolders.constFind(entry.Package);
    if (known != mFolders.cend())
        return known.value();
    ++mLookups;
    const QString folder = lookUp(entry.Package);
    mFolders.insert(entry.Package, folder);
    return folder;
}

// The reads of the levels-directory resolution, in its order, without its error protocol: a
// PATHKEY too short to cut, a drive the prefix does not know, a registry without the value or a
// game folder that is not there all mean that there is no levels folder to look in.
const CInstalledMarks::Levels& CInstalledMarks::levels() {
    if (mResolved)
        return mLevels;
    mResolved = true;
    ++mResolutions;
    try {
        const QString configPath = CFG_ConfigPath();
        QString pathKeyBuffer = CFG_NewBuffer();
        const int32_t count = CFG_ReadProfile(
            QStringLiteral("PATHKEY"), QStringLiteral("NOPATHKEY"), pathKeyBuffer, configPath);
        const QString subKey =
            CFG_PathKeySecondCut(CFG_PathKeyFirstCut(pathKeyBuffer, count), count);
        platform::HKEY key = 0;
        if (platform::RegOpenKeyExA(platform::HKEY_LOCAL_MACHINE, subKey, 0,
                                    platform::KEY_QUERY_VALUE, &key) != platform::ERROR_SUCCESS)
            return mLevels;
        QVariant value;
        REG_ReadValue(key, QStringLiteral("Path"), value);
        platform::RegCloseKey(key);
        const QString gamePath = REG_ValueText(value);
        if (gamePath.isEmpty())
            return mLevels;
        QString levelsBuffer = CFG_NewBuffer();
        CFG_ReadProfile(QStringLiteral("LEVELS"), QStringLiteral("NOLEVELS"), levelsBuffer,
                        configPath);
        const QString levelsName = CFG_LevelsName(levelsBuffer);
        const QString programPath = gamePath + QLatin1Char('\\') + levelsName;
        if (!QFileInfo(platform::toNativePath(programPath)).isDir())
            return mLevels;
        mLevels.known = true;
        mLevels.programPath = programPath;
        mLevels.pathKey = pathKeyBuffer.left(count);
        mLevels.gamePath = gamePath;
        mLevels.levelsName = levelsName;
    } catch (const platform::RuntimeError&) {
        mLevels = Levels{};
    }
    return mLevels;
}

// An entry counts as installed only where Uninstall would act on it: a Package that the install
// checks accept, naming a folder of its own inside the levels folder.
QString CInstalledMarks::lookUp(const QString& package) {
    if (!PKG_PackageProblem(package).isEmpty())
        return QString();
    const Levels& found = levels();
    if (!found.known)
        return QString();
    const QString programPath = found.programPath + QLatin1Char('\\') + package;
    try {
        const QString native = platform::toNativePath(programPath);
        if (!QFileInfo(native).isDir())
            return QString();
        GEN_Resolution resolution;
        resolution.complete = true;
        resolution.pathKey = found.pathKey;
        resolution.gamePath = found.gamePath;
        resolution.levels = found.levelsName;
        if (!PKG_LevelsProblem(resolution, package, programPath, PKG_Action::Uninstall).isEmpty())
            return QString();
        return native;
    } catch (const platform::RuntimeError&) {
        return QString();
    }
}
