#pragma once
// The index of a store's keys: one entry of 8 bytes for every listed key and for every key above
// one that the listing brings in (unless one of the keys listed just before brought it in
// already), made in one pass over the file. A large store is split at key
// lines into ranges that a few threads read (pread, in blocks) and scan at once; where a range
// turns out to begin inside a value that goes on from the range before, it is scanned again from
// the state that range ends in, so the index is the one a single pass in file order makes.

#include "platform/RegistryLines.h"

#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::registry {

// An index entry: the hash of a key's path in the top bits, whether the key is only above the
// listed one, and where the listed key's line begins. A store can be up to 2^40 bytes long.
constexpr int kOffsetBits = 40;
constexpr uint64_t kOffsetMask = (uint64_t(1) << kOffsetBits) - 1;
constexpr uint64_t kAbove = uint64_t(1) << kOffsetBits;
constexpr int kHashShift = kOffsetBits + 1;

// A normalised path (RegistryHive.h) as bytes, one for each ASCII character but a backslash, two
// for a backslash (as a key line writes it), three for any other (so that two paths are equal
// exactly when their bytes are, and a backslash byte is always one of a separator's): the form
// the index hashes.
std::string foldedBytes(QStringView path);
// The hash bits of an entry for a path in that form.
uint64_t hashBits(std::string_view folded);

// The entries, in runs: each range of the pass (below) sorts its own entries where it wrote them,
// so that no entry is ever copied, and the entries for keys above a range's first keys, which
// only the ranges before it tell, make a small run of their own at the end. A run is sorted by
// its entries' whole values; a listed key's entries, run after run, lie in file order.
class Index {
public:
    // One run: `size` entries at `data`, in a mapping of `mappedBytes` that the index takes over.
    struct Run {
        uint64_t* data = nullptr;
        std::size_t size = 0;
        std::size_t mappedBytes = 0;
    };

    Index() = default;
    Index(Index&& other) noexcept;
    Index& operator=(Index&& other) noexcept;
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;
    ~Index();

    void add(Run run);
    // The entries whose hash bits are `hash` (hashBits()), run after run.
    std::vector<uint64_t> withHash(uint64_t hash) const;
    // Every entry, sorted.
    std::vector<uint64_t> entries() const;
    std::size_t size() const;

private:
    void release();
    std::vector<Run> mRuns;
};

struct IndexPass {
    bool complete = false; // the file was read to its end
    bool utf8 = true;      // the text was UTF-8 throughout (else it was read as Latin-1)
    bool win64 = false;
    Index index;
};

// A range of the pass is this long at least: a smaller store is read by the calling thread alone.
constexpr std::size_t kRangeBytes = 2u << 20;

// The threads that read the ranges at most: one for each processor, up to a point past which more
// would only wait for the memory.
std::size_t mostPassThreads();

// The index of the store, its ranges read by up to `threads` threads. The text is UTF-8, or
// Latin-1 where it is not UTF-8 throughout. No keys unless the text begins with the store's
// header; not complete when the file cannot be read to its end.
IndexPass indexStore(const StoreFile& file, std::size_t rangeBytes = kRangeBytes,
                     std::size_t threads = mostPassThreads());

} // namespace platform::registry
