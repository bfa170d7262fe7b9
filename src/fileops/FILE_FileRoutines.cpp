#include "fileops/FILE_FileRoutines.h"

#include "config/GEN_LevelsResolution.h"
#include "fileops/CSHFileOp.h"
#include "platform/archive/PackSource.h"
#include "platform/shell/Descriptor.h"
#include "platform/shell/FileOperationScope.h"
#include "platform/shell/NameIndex.h"
#include "records/REC_Install.h"
#include "records/REC_Store.h"
#include "records/REC_Tree.h"

#include <QFile>
#include <QRegularExpression>
#include <memory>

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
// The shell refuses anything else, and anything at all when the resolution did not finish. The
// scope goes to the shell by argument, through the object's confined operations.
//
// Around them the entry's install record is kept (records/REC_Install.h): what a completed copy
// installed, incomplete while an operation is under way or after one that did not finish, and
// gone once the entry's folder is.

namespace {
// The batch's index of the levels folder's names learns what the operation made or removed there:
// the entry's folder (the first part of its Package).
void noteEntryFolder(const platform::BoundFolder& levels, const QString& package) {
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    const QString first = package.section(separators, 0, 0, QString::SectionSkipEmpty);
    if (levels.valid() && !first.isEmpty())
        platform::shell::noteNameChanged(levels.fd(), QFile::encodeName(first));
}
} // namespace

void FILE_CopyDirectory(QString source, QString destination, GEN_EntryFolders& folders) {
    const platform::BoundFolder& levels = folders.levelsForWrite();
    // The install's record: marked incomplete before the copy, written when it completes.
    std::shared_ptr<REC_Store> store;
    REC_InstallStart start;
    if (levels.valid()) {
        store = REC_Store::forClick(levels.native());
        start = REC_BeginInstall(*store, folders.package, levels.fd());
    }
    // What follows the copy: the batch's index of the levels folder's names told of the entry's
    // folder, then the record, from the copy's account of what it made (a pack that is an
    // archive keeps none). It runs as the last part of the shell's operation, on the thread that
    // ran its work (beside the windows' event loop); here only where no operation ran.
    platform::CopyAccount account;
    bool ended = false;
    const auto end = [&](bool completed, bool archived) {
        ended = true;
        noteEntryFolder(folders.levels, folders.package);
        if (!store)
            return;
        // A replacement's record holds only what the pack holds; a first install's, all it made.
        const platform::shell::UniqueFd pack(
            start.first || archived ? -1 : entryFolder(folders.program, folders.package));
        REC_EndInstall(*store, start, folders.package, levels.fd(), pack.get(), completed,
                       archived ? nullptr : &account);
    };
    // A first install takes back what it copied when it does not complete, and fills its folder
    // under the partial name its record holds.
    const auto entryInstall = [&](bool archived) {
        return platform::EntryInstall{
            true,
            start.first,
            start.partial,
            start.ownPartial,
            archived ? nullptr : &account,
            [&end, archived](bool completed) { end(completed, archived); }};
    };
    // A pack that is an archive beside the program, where there is no folder of its name: its
    // entries are written by the same shell, confined the same way, reading the archive alone.
    const QString archive = platform::archive::packArchivePath(folders.program, folders.package);
    if (!archive.isEmpty()) {
        platform::FileOperationScope scope({folders.program, archive}, {levels, folders.package},
                                           platform::FileOperationScope::HandedOver{});
        if (store)
            scope.setEntryInstall(entryInstall(true));
        auto op = std::make_unique<CSHFileOp>();
        op->ClearSourceFiles();
        op->ClearDestFiles();
        op->AddSourceFile(source.left(source.size() - folders.package.size()) + archive);
        op->AddDestFile(destination);
        const bool extracted = op->ExtractFiles(scope);
        if (!ended)
            end(extracted, true);
        return;
    }
    platform::FileOperationScope scope({folders.program, folders.package},
                                       {levels, folders.package},
                                       platform::FileOperationScope::HandedOver{});
    if (store)
        scope.setEntryInstall(entryInstall(false));
    const QString pattern = source + QStringLiteral("\\*.*");
    auto op = std::make_unique<CSHFileOp>();
    op->ClearSourceFiles();
    op->ClearDestFiles();
    op->AddSourceFile(pattern);
    op->AddDestFile(destination);
    const bool completed = op->CopyFiles(scope);
    if (!ended)
        end(completed, false);
}

void FILE_DeleteDirectory(QString directory, const GEN_EntryFolders& folders) {
    std::shared_ptr<REC_Store> store;
    REC_UninstallStart start;
    if (folders.levels.valid()) {
        store = REC_Store::forClick(folders.levels.native());
        start = REC_BeginUninstall(*store, folders.package, folders.levels.fd());
    }
    // The entry's own partial folder, left by a copy that was killed, goes with it. When it was
    // all there was, the shell is not asked to delete a folder that is not there.
    if (!start.ownPartial.isEmpty()) {
        const QString partial = QFile::decodeName(start.ownPartial);
        const platform::FileOperationScope scope({}, {folders.levels, partial},
                                                 platform::FileOperationScope::HandedOver{});
        auto op = std::make_unique<CSHFileOp>();
        op->AddSourceFile(folders.levels.text() + QLatin1Char('\\') + partial);
        op->DeleteFiles(scope);
        platform::shell::noteNameChanged(folders.levels.fd(), start.ownPartial);
    }
    if (start.folder || start.ownPartial.isEmpty()) {
        const platform::FileOperationScope scope({}, {folders.levels, folders.package},
                                                 platform::FileOperationScope::HandedOver{});
        auto op = std::make_unique<CSHFileOp>();
        op->ClearSourceFiles();
        op->ClearDestFiles();
        op->AddSourceFile(directory);
        op->DeleteFiles(scope);
        noteEntryFolder(folders.levels, folders.package);
    }
    if (store)
        REC_EndUninstall(*store, start, folders.package, folders.levels.fd());
}
