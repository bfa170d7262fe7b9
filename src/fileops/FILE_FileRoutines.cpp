#include "fileops/FILE_FileRoutines.h"

#include "core/GLBL_GlobalDeclarations.h"
#include "fileops/CSHFileOp.h"
#include "platform/shell/FileOperationScope.h"

#include <memory>

namespace {

// The entry's folder beside the program, as the path that names it: the program folder, then
// the entry's Package. An empty entry when the path does not start in the program folder.
platform::ConfinedFolder programFolder(const QString& path) {
    const QString prefix = gsAppPath + QLatin1Char('\\');
    if (gsAppPath.isEmpty() || !path.startsWith(prefix) || path.size() == prefix.size())
        return {};
    return {gsAppPath, path.mid(prefix.size())};
}

// The entry's folder in the levels directory: `directory` ends with the entry's Package, and
// what stands before it is the levels directory itself.
platform::ConfinedFolder levelsFolder(const QString& directory, const QString& package) {
    const QString suffix = QLatin1Char('\\') + package;
    if (package.isEmpty() || !directory.endsWith(suffix) || directory.size() == suffix.size())
        return {};
    return {directory.left(directory.size() - suffix.size()), package};
}

} // namespace

// Both routines confine their operation to the entry's own folders: the copy reads only beneath
// the entry's folder beside the program and writes only beneath its folder in the levels
// directory; the delete removes only beneath the latter. The shell refuses anything else.

void FILE_CopyDirectory(QString source, QString destination) {
    const platform::ConfinedFolder from = programFolder(source);
    const platform::FileOperationScope scope(from, levelsFolder(destination, from.entry));
    const QString pattern = source + QStringLiteral("\\*.*");
    auto op = std::make_unique<CSHFileOp>();
    op->ClearSourceFiles();
    op->ClearDestFiles();
    op->AddSourceFile(pattern);
    op->AddDestFile(destination);
    op->CopyFiles();
}

void FILE_DeleteDirectory(QString directory) {
    // The entry's Package, from its folder beside the program that the same resolution left in
    // gsFromToDirectory.
    const QString package = programFolder(gsFromToDirectory).entry;
    const platform::FileOperationScope scope({}, levelsFolder(directory, package));
    auto op = std::make_unique<CSHFileOp>();
    op->ClearSourceFiles();
    op->ClearDestFiles();
    op->AddSourceFile(directory);
    op->DeleteFiles();
}
