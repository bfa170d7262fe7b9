#pragma once
// The engine's containment gate: where each item of an operation lies, as an open folder and a
// name in it. Only inside a FileOperationScope: the item's folder is reached from the root's held
// base one name at a time through descriptors, following no symbolic link and no "..", so the
// item cannot lie outside the root whatever its text says and however the folders change
// meanwhile; everything beneath the item is then reached from that folder's descriptor. With no
// scope open every item is refused.

#include "platform/shell/Descriptor.h"
#include "platform/shell/Item.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace platform {
class FileOperationScope;
}

namespace platform::shell {

enum class Access { Read, Write };

class Gate {
public:
    // Confined to `scope`; with none, every item is refused.
    explicit Gate(const FileOperationScope* scope) : mScope(scope) {}
    bool confined() const { return mScope != nullptr; }
    // The scope the operation is confined to (null: none).
    const FileOperationScope* scope() const { return mScope; }

    // Places the item that `item` (a program path or a native one) names. 0 and `out` filled;
    // else an errno value, with `refusal` saying why when the gate itself refuses the item (it
    // lies outside the root, passes through a link or "..", no scope is open, or the root's
    // base is not held). `createFolders` makes the missing folders on the way beneath the base,
    // through descriptors.
    int locate(const QString& item, Access access, bool createFolders, Item& out,
               QString& refusal) const;

private:
    const FileOperationScope* mScope;
};

} // namespace platform::shell
