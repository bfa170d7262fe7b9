#pragma once
// The rename (FO_RENAME): each item of the list gets the name of the same place in the
// destination list, beside it (a plain name) or at the path given (Rename.cpp).

#include "platform/shell/Operation.h"

#include <QStringList>

namespace platform::shell {

class Rename final : public Operation {
public:
    explicit Rename(Work& work) : Operation(work) {}
    int32_t run(const QStringList& from, const QStringList& to);
};

} // namespace platform::shell
