#pragma once
// What every operation of the engine shares: the call it carries out and its count of the work
// (the Work), what the user is told (the Reporter) and where the items lie (the Gate), and the
// steps that more than one operation takes, written once here:
//   Operation.cpp  the trash as the operations reach it, the texts they share
//   Items.cpp      the list's entries placed (wildcards expanded) and their text checked
//   Collisions.cpp an item landing on an existing name: the question, new names, onto itself
//   RemoveTree.cpp an item removed with everything in it, in one walk

#include "platform/ShellFileOperation.h"
#include "platform/shell/Containment.h"
#include "platform/shell/Item.h"
#include "platform/shell/Reporter.h"

#include <QString>
#include <sys/stat.h>
#include <vector>

namespace platform {
class FileOperationScope;
}

namespace platform::shell {

// One call of the service: the structure it was given, the size of its work for the progress bar
// and how much is done, its reporter and its gate. Every operation object of the call works on
// the one Work (a move that crosses file systems shares it with the copy it makes).
struct Work {
    // Confined to `scope`; with none, the gate refuses every item.
    Work(SHFILEOPSTRUCTA& operation, const FileOperationScope* scope);
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    SHFILEOPSTRUCTA& op;
    qint64 total = 0;
    qint64 done = 0;
    Reporter report; // reads `total` and `done`
    Gate gate;
};

class Operation {
protected:
    explicit Operation(Work& work);
    ~Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    enum class Collision { Go, Skip, Stop };

    bool flag(uint16_t f) const { return mReport.flag(f); }
    int32_t fail(int32_t code, const QString& item, const QString& reason) const {
        return mReport.fail(code, item, reason);
    }
    int32_t refuse(int32_t code, const QString& item, const QString& reason) const {
        return mReport.refuse(code, item, reason);
    }
    bool tick(const QString& item, bool force = false) { return mReport.tick(item, force); }
    bool tick(const Item& item) { return mReport.tick(item); }
    void poll() { mReport.poll(); }
    static QString reasonFor(int error) { return Reporter::reasonFor(error); }
    static int32_t codeFor(int error) { return Reporter::codeFor(error); }
    static const QString& linkRefusal();
    static const QString& pathNotFound();
    static const QString& sameFile();

    // Operation.cpp. Moves the item to the desktop trash (Trash.h); false with `why` said when it
    // cannot.
    static bool moveToTrash(const Item& item, QString& why);
    // With undo allowed, the file that `target` would replace goes to the trash first; false
    // (the error shown) when it cannot.
    bool trashReplaced(const Item& target, int32_t& error);

    // Items.cpp. Where an entry of the list lies; `error` holds the shown error when it does not.
    bool locate(const QString& entry, Access access, bool createFolders, Item& out, int32_t& error);
    // The items an entry names: the item itself, or the matches of a wildcard pattern in its
    // last name (folders among them unless FOF_FILESONLY), each placed by the gate beneath the
    // scope's root.
    bool expand(const QString& entry, Access access, std::vector<Item>& out, bool& wildcard,
                int32_t& error);
    // Inside a scope, an entry with a wildcard anywhere but in its last name (anywhere at all
    // unless `lastNamePattern`) is refused: the error shown, and true.
    bool refusedText(const QString& entry, bool lastNamePattern, int32_t& error);

    // The link `text` made at `target` under a partial name and renamed into place (over what
    // stands there), as a file is; 0, or the error shown.
    int32_t linkIntoPlace(const QByteArray& text, const Item& target);

    // Collisions.cpp
    // A free name beside `name` in `dir`: "Name - Copy.ext", "Name - Copy (2).ext", ...; the
    // search stops at the first name that cannot be looked at (empty, with `error` set).
    static QByteArray collisionName(int dir, const QByteArray& name, bool folder, int& error);
    // `target` renamed to its collision name; false (the error shown) when there is none.
    bool takeCollisionName(Item& target, bool folder, int32_t& error);
    // A folder copied into itself, or an item onto itself: the error shown, else 0.
    int32_t refuseOntoItself(const Item& source, const Item& target);
    Collision resolveCollision(const Item& source, const struct stat& sourceStat, Item& target,
                               int32_t& error);

    // RemoveTree.cpp
    int32_t removeTree(const Item& item, bool quiet = false);

    // The work: its size for the progress bar, and how much is done (the Work's, shared).
    qint64& mTotal;
    qint64& mDone;
    Reporter& mReport;
    Gate& mGate;
};

} // namespace platform::shell
