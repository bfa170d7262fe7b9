#include "fileops/FILE_FileRoutines.h"

#include "config/GEN_LevelsResolution.h"
#include "fileops/CSHFileOp.h"
#include "platform/archive/PackSource.h"
#include "platform/shell/FileOperationScope.h"

#include <memory>

// Both routines confine their operation to the entry's own folders, as its resolution opened
// them: the copy reads only beneath the entry's folder in the held program folder and writes
// only beneath its folder in the held levels folder; the delete removes only beneath the latter.
// The shell refuses anything else, and anything at all when the resolution did not finish. The
// scope goes to the shell by argument, through the object's confined operations.

void FILE_CopyDirectory(QString source, QString destination, GEN_EntryFolders& folders) {
    // A pack that is an archive beside the program, where there is no folder of its name: its
    // entries are written by the same shell, confined the same way, reading the archive alone.
    const QString archive = platform::archive::packArchivePath(folders.program, folders.package);
    if (!archive.isEmpty()) {
        const platform::FileOperationScope scope({folders.program, archive},
                                                 {folders.levelsForWrite(), folders.package},
                                                 platform::FileOperationScope::HandedOver{});
        auto op = std::make_unique<CSHFileOp>();
        op->ClearSourceFiles();
        op->ClearDestFiles();
        op->AddSourceFile(source.left(source.size() - folders.package.size()) + archive);
        op->AddDestFile(destination);
        op->ExtractFiles(scope);
        return;
    }
    const platform::FileOperationScope scope({folders.program, folders.package},
                                             {folders.levelsForWrite(), folders.package},
                                             platform::FileOperationScope::HandedOver{});
    const QString pattern = source + QStringLiteral("\\*.*");
    auto op = std::make_unique<CSHFileOp>();
    op->ClearSourceFiles();
    op->ClearDestFiles();
    op->AddSourceFile(pattern);
    op->AddDestFile(destination);
    op->CopyFiles(scope);
}

void FILE_DeleteDirectory(QString directory, const GEN_EntryFolders& folders) {
    const platform::FileOperationScope scope({}, {folders.levels, folders.package},
                                             platform::FileOperationScope::HandedOver{});
    auto op = std::make_unique<CSHFileOp>();
    op->ClearSourceFiles();
    op->ClearDestFiles();
    op->AddSourceFile(directory);
    op->DeleteFiles(scope);
}
