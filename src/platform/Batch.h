#pragma once
// One click's run over its entries. The program reads its configuration, the registry and the
// levels folder afresh for every entry; while a batch is open, a store whose state cannot be
// trusted to show every change (a file changed within its clock tick) is read at most once in
// the batch, and what the batch itself changes is kept right in what it holds. A batch opened
// inside another one is part of it.

#include <cstdint>

namespace platform {

class Batch {
public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // The number of the open batch (each outermost batch has a new one), 0 when none is open.
    static uint64_t current();
};

} // namespace platform
