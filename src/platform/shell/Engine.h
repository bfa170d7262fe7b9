#pragma once
// The engine behind SHFileOperationA: one object per call. The operations live in files of their
// own (Transfer.cpp: copy and move, Delete.cpp, Rename.cpp), the items' placement in Items.cpp
// and what all share in Engine.cpp; this header holds the flags, the windows (progress,
// questions, error messages), the gate that places each item, and the walk's view of an item.

#include "platform/ShellFileOperation.h"
#include "platform/shell/Containment.h"
#include "platform/shell/Walk.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace platform::shell {

// An item during a walk: its name in an open folder, and that folder's path for messages.
struct Entry {
    int dir;
    QByteArray name;
    QString folder;
    unsigned char type = 0; // what the folder's listing says it is (DT_UNKNOWN: not known)
    QString path() const;
};

class Engine {
public:
    explicit Engine(SHFILEOPSTRUCTA* op);
    int32_t run();

    // The error window for an operation refused as a whole before it starts.
    static int32_t refuse(const SHFILEOPSTRUCTA& op, const QString& item, const QString& reason);

private:
    struct Pair {
        Location source;
        Location target;
    };
    enum class Collision { Go, Skip, Stop };

    bool flag(uint16_t f) const { return (mFlags & f) != 0; }
    static QString verb(uint32_t func);
    static QString errorTitle(uint32_t func);
    QString caption() const;

    // Shows the service's error message (unless FOF_NOERRORUI) and gives `code` back.
    int32_t fail(int32_t code, const QString& item, const QString& reason);
    static QString reasonFor(int error);
    static int32_t codeFor(int error);

    void beginProgress();
    // Reports the item being worked on (at most every so often) and lets the window take
    // input; false when the user cancelled.
    bool tick(const QString& item, bool force = false);
    bool tick(const Entry& e);
    ShellUi::Answer ask(const QString& title, const QString& text);
    bool confirmMakeDir(const QString& folder, int32_t& error);

    // Items.cpp. Where an entry of the list lies; `error` holds the shown error when it does not.
    bool locate(const QString& entry, Access access, bool createFolders, Location& out,
                int32_t& error);
    // The items an entry names: the item itself, or the matches of a wildcard pattern.
    bool expand(const QString& entry, Access access, std::vector<Location>& out, bool& wildcard,
                int32_t& error);
    static const QString& linkRefusal();
    static const QString& sameFile();
    // Moves the item to the desktop trash (Trash.h); false with `why` said when it cannot.
    static bool moveToTrash(const Entry& item, QString& why);
    // With undo allowed, the file that `target` would replace goes to the trash first; false
    // (the error shown) when it cannot.
    bool trashReplaced(const Entry& target, int32_t& error);
    bool refusedText(const QString& entry, bool patternAllowed, int32_t& error);
    // Adds up what `item` holds, everything beneath it included; false (the error shown) when
    // its folders are nested too deep. A copy keeps the listings for its walk.
    bool measure(const Location& item, Extent& sum, int32_t& error);
    // The names in the open folder `folder`: the listing the measure kept for it, else read now.
    std::vector<FolderEntry> listing(int folder, int& error);
    // A free name beside `name` in `dir`: "Name - Copy.ext", "Name - Copy (2).ext", ...; the
    // search stops at the first name that cannot be looked at (empty, with `error` set).
    static QByteArray collisionName(int dir, const QByteArray& name, bool folder, int& error);
    // `target` renamed to its collision name; false (the error shown) when there is none.
    bool takeCollisionName(Entry& target, bool folder, int32_t& error);
    // A folder copied into itself, or an item onto itself: the error shown, else 0.
    int32_t refuseOntoItself(const Location& source, const Location& target);
    Collision resolveCollision(const Entry& source, const struct stat& sourceStat, Entry& target,
                               int32_t& error);

    // Transfer.cpp
    int32_t runTransfer(const QStringList& from, const QStringList& to);
    bool openFolder(const Location& at, bool create, UniqueFd& out, int32_t& error);
    // Copies `source` to `target`, everything in a folder included, in one walk.
    int32_t copyTree(const Entry& source, const Entry& target, bool topLevel);
    // One item of the walk; a folder is made and entered (its items come next).
    int32_t copyItem(const Entry& source, Entry target, bool topLevel);
    int32_t copyFolder(const Entry& source, Entry target, bool topLevel);
    int32_t copyFile(const Entry& source, const Entry& target);
    int32_t copyData(int in, int out, const struct stat& st, const Entry& source,
                     const Entry& target);
    int32_t copyRange(int in, int out, qint64 offset, qint64 length, qint64& copied,
                      const Entry& source, const Entry& target);
    // Partial files left in the target's folder by a copy that ended without finishing are
    // removed before the first file is written there.
    void removeStalePartialsOnce(const Entry& target);
    int32_t copyLink(const Entry& source, const struct stat& st, Entry target);
    int32_t moveItem(const Entry& source, Entry target, bool topLevel);
    // False (the error shown) when `need` bytes do not fit the file system that `dest` is on.
    bool roomForCopy(const Location& dest, qint64 need, int32_t& error);

    // Delete.cpp
    int32_t runDelete(const QStringList& from);
    int32_t removeTree(const Entry& item);

    // Rename.cpp
    int32_t runRename(const QStringList& from, const QStringList& to);

    SHFILEOPSTRUCTA* mOp;
    uint16_t mFlags;
    ShellUi* mUi;
    Gate mGate;
    bool mProgress = false;
    bool mCancelled = false;
    bool mSkipped = false;
    bool mYesToAll = false;
    bool mMakeDirAnswered = false;
    QElapsedTimer mClock;
    qint64 mLastUpdate;
    qint64 mLastPoll;
    bool mUpdated = false;
    qint64 mTotal = 0;
    qint64 mDone = 0;
    struct CopyWalk;
    CopyWalk* mCopyWalk = nullptr; // the copy's walk under way
    // The listings the measure kept for the copy, in the order the copy enters the folders.
    struct Measured {
        dev_t dev;
        ino_t ino;
        std::vector<FolderEntry> names;
    };
    std::vector<Measured> mMeasured;
    std::size_t mMeasuredNext = 0;
    std::size_t mMeasuredNames = 0;
    bool mKernelCopy = true;                  // copy_file_range works between these file systems
    std::vector<char> mBuffer;                // for the copy where it does not
    std::set<std::pair<dev_t, ino_t>> mSwept; // folders cleared of stale partial files
    int mSweptDir = -1;                       // the last of them, as the walk held it
    QString mSweptFolder;
};

} // namespace platform::shell
