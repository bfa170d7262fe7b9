#pragma once
// The engine's containment gate: where each item of an operation lies, as an open folder and a
// name in it. Inside a FileOperationScope the folder is reached from the root's base one name at
// a time through descriptors, following no symbolic link and no "..", so the item cannot lie
// outside the root whatever its text says and however the folders change meanwhile; everything
// beneath the item is then reached from that folder's descriptor. Outside a scope an item's
// folder is opened as its path names it.

#include "platform/shell/Descriptor.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace platform {
class FileOperationScope;
}

namespace platform::shell {

// An item: its name in an open folder.
struct Location {
    std::shared_ptr<UniqueFd> folder;
    QByteArray name;
    QString folderPath; // the folder's native path, for messages
    // Outside a scope the caller's own path may pass through a link at its last name too (a
    // destination folder that is a link is written into, as its path names it).
    bool followLast = false;
    unsigned char type = 0; // what a folder listing said the item is (DT_UNKNOWN: not known)

    int dir() const { return folder->get(); }
    QString path() const;
};

enum class Access { Read, Write };

class Gate {
public:
    Gate();
    bool confined() const { return mScope != nullptr; }

    // Places the item that `item` (a program path or a native one) names. 0 and `out` filled;
    // else an errno value, with `refusal` saying why when the gate itself refuses the item (it
    // lies outside the root, passes through a link or "..", or the root cannot be opened).
    // `createFolders` makes the missing folders on the way (beneath the root through
    // descriptors; the root's base as its path names it).
    int locate(const QString& item, Access access, bool createFolders, Location& out,
               QString& refusal) const;

private:
    int locateUnconfined(const QString& native, bool createFolders, Location& out) const;

    const FileOperationScope* mScope;
};

// Opens the folder `parts` beneath the open folder `base` without following any link;
// `createFolders` makes the missing ones. The descriptor, or -1 with errno set.
int openBeneath(int base, const std::vector<QByteArray>& parts, bool createFolders);

} // namespace platform::shell
