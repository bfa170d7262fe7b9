#pragma once
// One click's run over its entries. The program reads its configuration, the registry and the
// levels folder afresh for every entry; while a batch is open, a store whose state cannot be
// trusted to show every change (a file changed within its clock tick) is read at most once in
// the batch, and what the batch itself changes is kept right in what it holds. A batch opened
// inside another one is part of it.

#include <QString>
#include <cstdint>
#include <functional>

namespace platform {

class Batch {
public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // The number of the open batch (each outermost batch has a new one), 0 when none is open.
    static uint64_t current();

    // Runs `work` once the outermost batch ends (at once when none is open): what each entry
    // would otherwise wait for, such as a file flushed to the disk, is waited for once per
    // click. A later `work` of the same `key` takes the place of an earlier one.
    static void whenDone(const QString& key, std::function<void()> work);
};

} // namespace platform
