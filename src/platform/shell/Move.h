#pragma once
// The move (FO_MOVE): each item renamed into place where it stays on its file system, else
// copied (by a Copy over the same work) and removed; a folder onto a folder merges into it
// (Move.cpp).

#include "platform/shell/Copy.h"

namespace platform::shell {

class Move final : public PairedOperation {
public:
    explicit Move(Work& work) : PairedOperation(work), mAcross(work) {}

private:
    int32_t transfer(const Pair& pair) override;
    Access sourceAccess() const override { return Access::Write; }

    int32_t moveItem(const Item& source, Item target, bool topLevel);

    Copy mAcross; // the copy of the items that go to another file system
};

} // namespace platform::shell
