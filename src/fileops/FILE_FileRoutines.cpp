#include "fileops/FILE_FileRoutines.h"

#include "config/GEN_LevelsResolution.h"
#include "fileops/CSHFileOp.h"
#include "platform/archive/PackSource.h"
#include "platform/shell/FileOperationScope.h"
#include "platform/shell/NameIndex.h"

#include <QFile>
#include <QRegularExpression>

#include <memory>

// Both routines confine their operation to the entry's own folders, as its resolution opened
// them: the copy reads only beneath the entry's folder in the held program folder and writes
// only beneath its folder in the held levels folder; the delete removes only beneath the latter.
// The shell refuses anything else, and anything at all when the resolution did not finish. The
// scope goes to the shell by argument, through the object's confined operations.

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
        noteEntryFolder(folders.levels, folders.package);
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
    noteEntryFolder(folders.levels, folders.package);
}

void FILE_DeleteDirectory(QString directory, const GEN_EntryFolders& folders) {
    const platform::FileOperationScope scope({}, {folders.levels, folders.package},
                                             platform::FileOperationScope::HandedOver{});
    auto op = std::make_unique<CSHFileOp>();
    op->ClearSourceFiles();
    op->ClearDestFiles();
    op->AddSourceFile(directory);
    op->DeleteFiles(scope);
    noteEntryFolder(folders.levels, folders.package);
}
