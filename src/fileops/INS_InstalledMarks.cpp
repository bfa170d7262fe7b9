#include "fileops/INS_InstalledMarks.h"

#include "config/GEN_ProcessRegistry.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "fileops/PackageSafety.h"
#include "platform/RuntimeError.h"
#include "platform/shell/Descriptor.h"
#include "records/REC_Tree.h"
#include "records/REC_Verify.h"

CInstalledMarks& INS_InstalledMarks() {
    static CInstalledMarks marks;
    return marks;
}

void CInstalledMarks::refresh() {
    mResolved = false;
    mLevels = Levels{};
    mStore.reset();
    mAnswers.clear();
    mLookups = 0;
    mResolutions = 0;
}

const CInstalledMarks::Answer& CInstalledMarks::answerFor(const CatalogRecord& entry) {
    static const Answer none;
    if (entry.InstallMethod != QLatin1String("D"))
        return none; // an installer of its own: nothing to look for
    const auto known = mAnswers.constFind(entry.Package);
    if (known != mAnswers.cend())
        return known.value();
    ++mLookups;
    return mAnswers.insert(entry.Package, lookUp(entry.Package)).value();
}

REC_MarkState CInstalledMarks::markOf(const CatalogRecord& entry) {
    return answerFor(entry).mark;
}

QString CInstalledMarks::folderOf(const CatalogRecord& entry) {
    return answerFor(entry).folder;
}

int CInstalledMarks::packFolder(const QString& package) {
    const platform::BoundFolder& program = mLevels.resolution.folders.program;
    return program.valid() ? REC_OpenEntryFolder(program.fd(), package) : -1;
}

CInstalledMarks::Verification CInstalledMarks::verify(const CatalogRecord& entry) {
    Verification result;
    const REC_MarkState mark = markOf(entry);
    REC_Verdict verdict;
    if (!mStore || !mLevels.known || mark == REC_MarkState::None) {
        result.text = QStringLiteral("%1 is not installed, so there is nothing to verify.")
                          .arg(entry.Package);
        return result;
    }
    const platform::shell::UniqueFd pack(packFolder(entry.Package));
    REC_VerifyEntry(*mStore, entry.Package, mLevels.resolution.folders.levels.fd(), pack.get(),
                    verdict);
    result.matches = verdict.matches();
    const QStringList lines = REC_VerdictLines(verdict);
    if (result.matches) {
        result.text = QStringLiteral("%1 is installed as its pack holds it, byte for byte, in\n%2")
                          .arg(entry.Package, verdict.folder);
        return result;
    }
    constexpr int kShownLines = 20;
    result.text = QStringLiteral("%1 differs from its pack:\n\n").arg(entry.Package) +
                  lines.mid(0, kShownLines).join(QLatin1Char('\n'));
    if (lines.size() > kShownLines)
        result.text += QStringLiteral("\n... and %1 more (quillmere --verify lists them all).")
                           .arg(lines.size() - kShownLines);
    return result;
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

// An entry is marked only where Uninstall would act on it: a Package that the install checks
// accept, naming a folder of its own inside the levels folder (or a record of one).
CInstalledMarks::Answer CInstalledMarks::lookUp(const QString& package) {
    Answer answer;
    if (!PKG_PackageProblem(package).isEmpty())
        return answer;
    const Levels& found = levels();
    if (!found.known)
        return answer;
    // The levels folder's resolution for this entry; the marks show no message, so its texts
    // for messages stay empty.
    GEN_Resolution resolution = found.resolution;
    resolution.folders.package = package;
    if (!PKG_LevelsProblem(resolution, PKG_Action::Uninstall).isEmpty())
        return answer;
    answer.folder = PKG_InstalledFolder(resolution.folders.levels, package);
    if (!mStore)
        mStore = std::make_unique<REC_Store>(resolution.folders.levels.native());
    const platform::shell::UniqueFd pack(packFolder(package));
    answer.mark = REC_WorkOutMark(*mStore, package, resolution.folders.levels.fd(), pack.get());
    if (answer.folder.isEmpty() && answer.mark != REC_MarkState::Incomplete)
        answer.mark = REC_MarkState::None;
    return answer;
}
