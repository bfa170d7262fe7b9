#pragma once
// The delete (FO_DELETE): each item removed with everything in it, or moved to the trash when
// undo is allowed (Delete.cpp; the removal itself is every operation's, RemoveTree.cpp).

#include "platform/shell/Operation.h"

#include <QStringList>

namespace platform::shell {

class Delete final : public Operation {
public:
    explicit Delete(Work& work) : Operation(work) {}
    int32_t run(const QStringList& from);
};

} // namespace platform::shell
