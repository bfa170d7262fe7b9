#pragma once
// An item of a file operation: a name in an open folder, that folder's path for the messages,
// and what the folder's listing said the item is. The gate gives each item of the list with its
// folder held (`held`); the walk's items lie in folders the walk holds, so theirs is empty.

#include "platform/shell/Descriptor.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace platform::shell {

struct Item {
    int dir = -1; // the open folder the item lies in
    QByteArray name;
    QString folder;         // the folder's native path, for messages
    unsigned char type = 0; // what the folder's listing says it is (DT_UNKNOWN: not known)
    std::shared_ptr<UniqueFd> held = nullptr; // the folder kept open for as long as the item is

    // The item in the folder `folder` keeps open.
    static Item in(std::shared_ptr<UniqueFd> folder, QByteArray name, QString folderPath,
                   unsigned char type = 0);
    // The same folder with another name in it (a target beside the item, a new name).
    Item named(QByteArray other) const;
    QString path() const;
};

} // namespace platform::shell
