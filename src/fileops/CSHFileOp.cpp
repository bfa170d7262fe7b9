/*
 * Collects source and destination names and runs them as one shell file operation. The public
 * operations differ only in the operation code and in whether a scope is passed, and they meet in
 * ExecuteFileOperation, which builds the request, refuses unusable names and calls the service.
 * The name lists are not emptied by an operation, so callers clear them before they describe the
 * next one.
 */
#include "fileops/CSHFileOp.h"

#include "platform/gui/ElidedText.h"

#include "platform/RuntimeError.h"

CSHFileOp::CSHFileOp() = default;

int16_t CSHFileOp::MoveFiles() {
    return ExecuteFileOperation(platform::FO_MOVE);
}

int16_t CSHFileOp::CopyFiles() {
    return ExecuteFileOperation(platform::FO_COPY);
}

int16_t CSHFileOp::DeleteFiles() {
    return ExecuteFileOperation(platform::FO_DELETE);
}

int16_t CSHFileOp::RenameFiles() {
    return ExecuteFileOperation(platform::FO_RENAME);
}

int16_t CSHFileOp::CopyFiles(const platform::FileOperationScope& scope) {
    return ExecuteFileOperation(platform::FO_COPY, &scope);
}

int16_t CSHFileOp::DeleteFiles(const platform::FileOperationScope& scope) {
    return ExecuteFileOperation(platform::FO_DELETE, &scope);
}

int16_t CSHFileOp::ExtractFiles(const platform::FileOperationScope& scope) {
    return ExecuteFileOperation(platform::FO_EXTRACT, &scope);
}

void CSHFileOp::ClearSourceFiles() {
    mSource.clear();
}

void CSHFileOp::AddSourceFile(const QString& file) {
    mSource.append(file);
}

void CSHFileOp::ClearDestFiles() {
    mDest.clear();
}

void CSHFileOp::AddDestFile(const QString& file) {
    mDest.append(file);
}

// Translates the settings and name lists into flags and byte buffers. The record's name and title
// pointers are not set here; ExecuteFileOperation does that once the buffers are in their final
// place.
CSHFileOp::Request CSHFileOp::buildRequest(uint32_t operation) const {
    Request r;
    r.record.hwnd = mParentWnd;
    r.record.wFunc = operation;
    uint16_t flags = mAllowUndo ? platform::FOF_ALLOWUNDO : 0;
    if (mSilentMode)
        flags |= platform::FOF_SILENT;
    if (mRenameOnCollision)
        flags |= platform::FOF_RENAMEONCOLLISION;
    // This setting and the next two are stored positively while the shell's flags switch behaviour
    // off, so each flag is set when its setting is false.
    if (!mConfirmOperation)
        flags |= platform::FOF_NOCONFIRMATION;
    if (!mConfirmMakeDir)
        flags |= platform::FOF_NOCONFIRMMKDIR;
    if (!mIncludeDirectories)
        flags |= platform::FOF_FILESONLY;
    QString title;
    if (mCustomText.size() > 0) {
        title = mCustomText;
        // With this flag the progress window shows the title text in place of the file names.
        flags |= platform::FOF_SIMPLEPROGRESS;
    }
    // An empty source list is raised as a run-time error, not returned as 0, and this happens
    // before the shell is called.
    if (mSource.isEmpty())
        platform::raise(CSHFILEOP_ERR_NO_SOURCE,
                        QStringLiteral("No source files specified file operation"));
    // The shell takes a packed list in which every name ends with a NUL and one more NUL ends the
    // list: a.txt and b.txt become "a.txt", NUL, "b.txt", NUL, NUL.
    QString from;
    for (const QString& s : mSource)
        from += s + QChar(0);
    QString to;
    for (const QString& d : mDest)
        to += d + QChar(0);
    // Several destinations are matched with the sources one by one; a single one serves as the
    // target for all of them.
    if (mDest.size() > 1)
        flags |= platform::FOF_MULTIDESTFILES;
    r.from = from.toUtf8();
    r.from += '\0';
    r.to = to.toUtf8();
    r.to += '\0';
    r.title = title.toUtf8();
    r.title += '\0';
    r.record.fFlags = flags;
    r.record.fAnyOperationsAborted = 0;
    r.record.hNameMappings = 0;
    return r;
}

int16_t CSHFileOp::ExecuteFileOperation(uint32_t operation) {
    return ExecuteFileOperation(operation, nullptr);
}

int16_t CSHFileOp::ExecuteFileOperation(uint32_t operation,
                                        const platform::FileOperationScope* scope) {
    Request r = buildRequest(operation);
    // An entry that holds a NUL would be cut into several by the packed list and name other
    // items than the caller's: the whole operation is refused.
    for (const QStringList* list : {&mSource, &mDest}) {
        for (const QString& entry : *list) {
            if (!entry.contains(QChar(0)))
                continue;
            // The refusal needs the built record, which is why the names are examined after
            // buildRequest.
            platform::refuseFileOperation(
                r.record, gui::shownValue(entry),
                QStringLiteral("Its name holds a NUL character, which would cut it into other "
                               "names. Nothing was changed."));
            return 0;
        }
    }
    // The buffers live in `r` until the service has returned.
    r.record.pFrom = r.from.constData();
    r.record.pTo = r.to.constData();
    r.record.lpszProgressTitle = r.title.constData();
    const int32_t result = scope ? platform::shell::runOperation(&r.record, *scope)
                                 : platform::SHFileOperationA(&r.record);
    const int32_t aborted = r.record.fAnyOperationsAborted;
    // Success is -1 and anything else 0. The abort field is checked as well, because the shell can
    // return 0 although the user cancelled part of the work.
    return (result == 0 && aborted == 0) ? int16_t{-1} : int16_t{0};
}
