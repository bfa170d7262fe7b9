#pragma once
// Wraps the shell's file-operation service: fill a source list (and, for move, copy and rename, a
// destination list), set the behaviour properties or keep their defaults, then run one operation.
// Each operation hands both lists and the options to the service in one call and returns True
// (-1) when everything succeeded and nothing was aborted, else False (0).
//
// The operations hand the service no folders of their own: it confines them to the scope open
// at the time. The program's folder copy and delete instead hand theirs by argument, through
// the private overloads below, which only they reach.

#include "platform/ShellFileOperation.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

struct GEN_EntryFolders;
namespace platform {
class FileOperationScope;
}

// The base of application-defined error numbers plus 1000.
constexpr int32_t CSHFILEOP_ERR_NO_SOURCE = static_cast<int32_t>(0x80040000u + 1000u);

class CSHFileOp {
public:
    CSHFileOp();

    void setAllowUndo(int16_t value) { mAllowUndo = value; }
    int16_t AllowUndo() const { return mAllowUndo; }
    void setConfirmMakeDir(int16_t value) { mConfirmMakeDir = value; }
    int16_t ConfirmMakeDir() const { return mConfirmMakeDir; }
    void setConfirmOperation(int16_t value) { mConfirmOperation = value; }
    int16_t ConfirmOperation() const { return mConfirmOperation; }
    void setCustomText(const QString& value) { mCustomText = value; }
    QString CustomText() const { return mCustomText; }
    void setIncludeDirectories(int16_t value) { mIncludeDirectories = value; }
    int16_t IncludeDirectories() const { return mIncludeDirectories; }
    void setParentWnd(int32_t value) { mParentWnd = value; }
    int32_t ParentWnd() const { return mParentWnd; }
    void setRenameOnCollision(int16_t value) { mRenameOnCollision = value; }
    int16_t RenameOnCollision() const { return mRenameOnCollision; }
    void setSilentMode(int16_t value) { mSilentMode = value; }
    int16_t SilentMode() const { return mSilentMode; }

    int16_t MoveFiles();
    int16_t CopyFiles();
    int16_t DeleteFiles();
    int16_t RenameFiles();

    void ClearSourceFiles();
    void AddSourceFile(const QString& file);
    void ClearDestFiles();
    void AddDestFile(const QString& file);

    const QStringList& sourceFiles() const { return mSource; }
    const QStringList& destFiles() const { return mDest; }

    // What one operation hands to the service: the record and the byte buffers it points into.
    // The empty source list raises the object's own error here.
    struct Request {
        platform::SHFILEOPSTRUCTA record;
        QByteArray from;  // entries each followed by NUL, then one more NUL
        QByteArray to;    // the same; a single NUL for no entries
        QByteArray title; // CustomText followed by NUL
    };
    Request buildRequest(uint32_t operation) const;

private:
    friend void FILE_CopyDirectory(QString source, QString destination, GEN_EntryFolders& folders);
    friend void FILE_DeleteDirectory(QString directory, const GEN_EntryFolders& folders);

    // CopyFiles and DeleteFiles confined to `scope`, whatever scope is open.
    int16_t CopyFiles(const platform::FileOperationScope& scope);
    int16_t DeleteFiles(const platform::FileOperationScope& scope);
    // The program's own beside the shell's four, confined the same way: the archive of the
    // source list installed into the folder of the destination list, as CopyFiles copies a
    // folder's files.
    int16_t ExtractFiles(const platform::FileOperationScope& scope);

    int16_t ExecuteFileOperation(uint32_t operation);
    // The work of every operation; `scope` null: the one open.
    int16_t ExecuteFileOperation(uint32_t operation, const platform::FileOperationScope* scope);

    int16_t mAllowUndo = 0;
    int16_t mConfirmMakeDir = 0;
    int16_t mConfirmOperation = 0;
    QString mCustomText;
    int16_t mIncludeDirectories = -1;
    int32_t mParentWnd = 0;
    int16_t mRenameOnCollision = 0;
    int16_t mSilentMode = 0;
    QStringList mSource;
    QStringList mDest;
};
