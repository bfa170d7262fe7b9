#include "fileops/FILE_FileRoutines.h"

#include "config/GEN_LevelsResolution.h"
#include "fileops/CSHFileOp.h"
#include "platform/shell/FileOperationScope.h"

#include "platform/shell/Descriptor.h"
#include "records/REC_Install.h"
#include "records/REC_Store.h"
#include "records/REC_Tree.h"

#include <QFile>
#include <memory>
#include <optional>

namespace {

// The entry's folder beside the program, held for the record's comparison with the pack (-1 when
// it cannot be opened; a link is not followed).
int entryFolder(const platform::BoundFolder& program, const QString& package) {
    return program.valid() ? REC_OpenEntryFolder(program.fd(), package) : -1;
}

} // namespace

// Both routines confine their operation to the entry's own folders, as its resolution opened
// them: the copy reads only beneath the entry's folder in the held program folder and writes
// only beneath its folder in the held levels folder; the delete removes only beneath the latter.
// The shell refuses anything else, and anything at all when the resolution did not finish.
//
// Around them the entry's install record is kept (records/REC_Install.h): what a completed copy
// installed, incomplete while an operation is under way or after one that did not finish, and
// gone once the entry's folder is.

void FILE_CopyDirectory(QString source, QString destination, GEN_EntryFolders& folders) {
    const platform::BoundFolder& levels = folders.levelsForWrite();
    platform::FileOperationScope scope({folders.program, folders.package},
                                       {levels, folders.package});
    // The install's record: marked incomplete before the copy, written when it completes. A
    // first install takes back what it copied when it does not complete.
    std::optional<REC_Store> store;
    REC_InstallStart start;
    if (levels.valid()) {
        store.emplace(levels.native());
        start = REC_BeginInstall(*store, folders.package, levels.fd());
        scope.setEntryInstall({true, start.first, start.partial, start.ownPartial});
    }
    const QString pattern = source + QStringLiteral("\\*.*");
    auto op = std::make_unique<CSHFileOp>();
    op->ClearSourceFiles();
    op->ClearDestFiles();
    op->AddSourceFile(pattern);
    op->AddDestFile(destination);
    const bool completed = op->CopyFiles();
    if (store) {
        const platform::shell::UniqueFd pack(entryFolder(folders.program, folders.package));
        REC_EndInstall(*store, start, folders.package, levels.fd(), pack.get(), completed);
    }
}

void FILE_DeleteDirectory(QString directory, const GEN_EntryFolders& folders) {
    std::optional<REC_Store> store;
    REC_UninstallStart start;
    if (folders.levels.valid()) {
        store.emplace(folders.levels.native());
        start = REC_BeginUninstall(*store, folders.package, folders.levels.fd());
    }
    // The entry's own partial folder, left by a copy that was killed, goes with it. When it was
    // all there was, the shell is not asked to delete a folder that is not there.
    if (!start.ownPartial.isEmpty()) {
        const platform::FileOperationScope scope(
            {}, {folders.levels, QString::fromLocal8Bit(start.ownPartial)});
        auto op = std::make_unique<CSHFileOp>();
        op->AddSourceFile(folders.levels.text() + QLatin1Char('\\') +
                          QString::fromLocal8Bit(start.ownPartial));
        op->DeleteFiles();
    }
    if (start.folder || start.ownPartial.isEmpty()) {
        const platform::FileOperationScope scope({}, {folders.levels, folders.package});
        auto op = std::make_unique<CSHFileOp>();
        op->ClearSourceFiles();
        op->ClearDestFiles();
        op->AddSourceFile(directory);
        op->DeleteFiles();
    }
    if (store)
        REC_EndUninstall(*store, start, folders.package, folders.levels.fd());
}
