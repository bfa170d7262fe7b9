#pragma once
// The desktop trash, reached by descriptor. An item goes to the trash of its own file system with
// one rename from the folder that holds it: the home trash ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash) when the item lies on the file system of the user's data folder, else the
// `.Trash-<uid>` folder at the top of the item's file system. Each trash folder (and its `files`
// and `info` folders) is made when missing and must be a real folder owned by the user, not a
// link, on the item's file system; the record of where the item came from is written into `info`
// through a descriptor. Anything else is refused: nothing is moved, nothing is made elsewhere.

#include <QByteArray>
#include <QString>

namespace platform::shell {

// Moves the item `name` in the open folder `dir` to the trash; `shown` is its path as messages
// give it and as the trash records it. Empty when done, else why it was not (nothing moved).
QString moveToTrash(int dir, const QByteArray& name, const QString& shown);

} // namespace platform::shell
