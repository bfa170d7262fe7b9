#include "fileops/FILE_FileRoutines.h"

#include "fileops/CSHFileOp.h"

#include <memory>

void FILE_CopyDirectory(QString source, QString destination) {
    const QString pattern = source + QStringLiteral("\\*.*");
    auto op = std::make_unique<CSHFileOp>();
    op->ClearSourceFiles();
    op->ClearDestFiles();
    op->AddSourceFile(pattern);
    op->AddDestFile(destination);
    op->CopyFiles();
}

void FILE_DeleteDirectory(QString directory) {
    auto op = std::make_unique<CSHFileOp>();
    op->ClearSourceFiles();
    op->ClearDestFiles();
    op->AddSourceFile(directory);
    op->DeleteFiles();
}
