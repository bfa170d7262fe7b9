#pragma once
// The shell's file-operation service: move, copy, delete or rename a set of files and folders in
// one call, with progress, questions and error messages as the flags ask for them.
//
// The engine itself has no windows. Progress, questions and error messages go through a
// ShellUi that the program installs (setShellUi); without one, no progress is shown, every
// question is answered Yes and errors are only reported through the result.

#include "platform/Installed.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace platform {

constexpr uint32_t FO_MOVE = 1;
constexpr uint32_t FO_COPY = 2;
constexpr uint32_t FO_DELETE = 3;
constexpr uint32_t FO_RENAME = 4;
// The program's own, beside the shell's four: the entries of one archive (pFrom) written into one
// folder (pTo) as a copy writes a folder's files, told to the user as a copy.
constexpr uint32_t FO_EXTRACT = 0x51;

constexpr uint16_t FOF_MULTIDESTFILES = 0x1;
constexpr uint16_t FOF_SILENT = 0x4;
constexpr uint16_t FOF_RENAMEONCOLLISION = 0x8;
constexpr uint16_t FOF_NOCONFIRMATION = 0x10;
constexpr uint16_t FOF_ALLOWUNDO = 0x40;
constexpr uint16_t FOF_FILESONLY = 0x80;
constexpr uint16_t FOF_SIMPLEPROGRESS = 0x100;
constexpr uint16_t FOF_NOCONFIRMMKDIR = 0x200;
constexpr uint16_t FOF_NOERRORUI = 0x400;

// Results besides 0.
constexpr int32_t SHERR_FILE_NOT_FOUND = 2;
constexpr int32_t SHERR_ACCESS_DENIED = 5;
constexpr int32_t SHERR_INVALID_PARAMETER = 87;
constexpr int32_t SHERR_ALREADY_EXISTS = 183;
constexpr int32_t SHERR_CANCELLED = 1223;
constexpr int32_t SHERR_DEST_SUBTREE = 0x76;  // the destination lies inside the source
constexpr int32_t SHERR_PATH_TOO_DEEP = 0x79; // a path inside the tree is longer than allowed
constexpr int32_t SHERR_DISK_FULL = 112;      // the copy does not fit the target's free space
constexpr int32_t SHERR_GENERAL = 0x402;

struct SHFILEOPSTRUCTA {
    int32_t hwnd = 0;
    uint32_t wFunc = 0;
    const char* pFrom = nullptr; // entries each ending in NUL, one more NUL at the end
    const char* pTo = nullptr;   // the same form; a single NUL for none
    uint16_t fFlags = 0;
    int32_t fAnyOperationsAborted = 0;
    int32_t hNameMappings = 0;
    const char* lpszProgressTitle = nullptr;
};

// Splits a packed list (entries ending in NUL, closed by one more NUL) into its entries.
QStringList unpackFileList(const char* packed);

// The windows of the service.
class ShellUi {
public:
    virtual ~ShellUi() = default;

    // A progress window; `simple` shows only the title, not the names of the items.
    virtual void beginProgress(const QString& title, bool simple) = 0;
    // The item being worked on and the share done so far (0..1000). Called at most a few times a
    // second. Returns false when the user has asked to cancel.
    virtual bool updateProgress(const QString& item, int permille) = 0;
    // Lets the window take input between items; false when the user has asked to cancel.
    virtual bool keepGoing() = 0;
    virtual void endProgress() = 0;
    // Lets the windows be redrawn and their timers run while an operation gets ready, before its
    // progress begins; the user's input waits.
    virtual void stayResponsive() {}
    // Whether an operation called on the thread of these windows may run its work on a thread
    // of its own while the calling thread keeps the event loop turning and makes every call of
    // the windows itself (platform/shell/WindowRelay.h). Windows that act in step with the work
    // leave it false.
    virtual bool workAside() const { return false; }
    // Whether the progress window is on the screen, where the user can act on what it shows;
    // and whether it comes on the screen as soon as the progress begins.
    virtual bool progressInSight() const { return true; }
    virtual bool progressInSightAtOnce() const { return true; }

    enum class Answer { Yes, YesToAll, No, Cancel };
    // A question with Yes / No / Cancel (and Yes to All when `toAll`).
    virtual Answer ask(const QString& title, const QString& text, bool toAll) = 0;
    // One of the service's own error messages.
    virtual void showError(const QString& title, const QString& text) = 0;
};

inline void setShellUi(ShellUi* ui) {
    Installed<ShellUi>::install(ui);
}
inline ShellUi* shellUi() {
    return Installed<ShellUi>::get();
}

// Runs the operation; 0 when everything was done. Paths are program paths (backslashes, drive
// letters) or native ones. Every item is confined to the folders of the open FileOperationScope
// (platform/shell/FileOperationScope.h); with none open, every item is refused.
int32_t SHFileOperationA(SHFILEOPSTRUCTA* operation);

class FileOperationScope;
namespace shell {
// SHFileOperationA confined to the folders of `scope`, the one handed over, whatever scope is
// open: for a caller that holds the scope it resolved.
int32_t runOperation(SHFILEOPSTRUCTA* operation, const FileOperationScope& scope);
} // namespace shell

// Refuses an operation as a whole before it starts (a list entry that holds a NUL and so cannot
// be handed over packed): shows the service's own error window for `item` and `reason`, as the
// service does for its own refusals, and gives SHERR_INVALID_PARAMETER back.
int32_t refuseFileOperation(const SHFILEOPSTRUCTA& operation, const QString& item,
                            const QString& reason);

} // namespace platform
