#include "fileops/INS_InstalledMarks.h"

#include "config/GEN_ProcessRegistry.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "fileops/PackageSafety.h"
#include "platform/RuntimeError.h"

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

// The levels-directory resolution's own steps, run without its error protocol: a PATHKEY too
// short to cut, a registry without the value, a game folder or levels folder that is not there
// all mean that there is no levels folder to look in. The folders are opened once per refresh.
const CInstalledMarks::Levels& CInstalledMarks::levels() {
    if (mResolved)
        return mLevels;
    mResolved = true;
    ++mResolutions;
    try {
        GEN_LevelsSteps steps;
        GEN_ResolveLevels(steps, [](auto&& step) { step(); });
        if (steps.gamePath.isEmpty())
            return mLevels;
        mLevels.resolution.complete = true;
        mLevels.resolution.pathKey = steps.pathKeyBuffer.left(steps.pathKeyCount);
        mLevels.resolution.gamePath = steps.gamePath;
        mLevels.resolution.levels = steps.levels;
        mLevels.resolution.folders =
            GEN_BindEntryFolders(gsAppPath, steps.gamePath, steps.levels, QString());
        mLevels.known = mLevels.resolution.folders.levels.valid();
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
    // The levels folder's resolution for this entry; the marks show no message, so its texts
    // for messages stay empty.
    GEN_Resolution resolution = found.resolution;
    resolution.folders.package = package;
    if (!PKG_LevelsProblem(resolution, PKG_Action::Uninstall).isEmpty())
        return QString();
    return PKG_InstalledFolder(resolution.folders.levels, package);
}
