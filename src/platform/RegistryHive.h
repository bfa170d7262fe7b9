#pragma once
// The keys of a Wine registry store (system.reg). One pass over the file notes for every key where
// its line lies (an index of offsets: no name and no value is kept, RegistryIndex.h); a key is
// found by its name's hash and confirmed against its line in the file, and its values are read
// from the file and parsed the first time the key is asked for. The file stays open, so what is
// read later comes from the same file that was indexed. Every step is linear in the text it
// looks at, however long a value or its continuation lines are.

#include "platform/RegistryIndex.h"
#include "platform/RegistryLines.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// The types a value of the store carries, as the registry calls report them (Registry.h).
constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;
constexpr uint32_t REG_MULTI_SZ = 7;

} // namespace platform

namespace platform::registry {

struct Value {
    uint32_t type = 0;
    QByteArray data; // as the 8-bit calls hand it out
};
using ValueTable = QHash<QString, Value>; // by case-folded name

// A key path as the store and the lookups share it: case-folded, parts joined with one
// backslash, empty parts left out.
QString normalisedPath(const QString& path);

class Hive {
public:
    Hive(); // no keys
    // The keys of the store open at `fd`, which the hive takes over. The text is UTF-8, or
    // Latin-1 where it is not UTF-8 throughout. No keys unless the text begins with the store's
    // header, or when the file cannot be read to its end. A store of `rangeBytes` or more is read
    // in ranges at once, by up to `threads` threads (RegistryIndex.h).
    explicit Hive(int fd, std::size_t rangeBytes = kRangeBytes,
                  std::size_t threads = mostPassThreads());

    bool win64() const { return mWin64; }
    // Whether the file was read to its end (a hive of no file is).
    bool complete() const { return mComplete; }
    // Every listed key and every key above one (the root included).
    bool exists(const QString& path) const;
    // The values of the key at a normalised path (none for a key that is not listed).
    const ValueTable& values(const QString& path);
    // The index's entries, sorted (a copy), and the bytes they take.
    std::vector<uint64_t> index() const { return mIndex.entries(); }
    std::size_t indexBytes() const { return mIndex.size() * sizeof(uint64_t); }

private:
    // The listed keys' lines whose name hashes as `path`'s does, and the keys above them.
    std::vector<uint64_t> candidates(const QString& path) const;
    bool confirms(uint64_t entry, const QString& path) const;

    std::shared_ptr<StoreFile> mFile;
    bool mUtf8 = true;
    bool mComplete = true;
    bool mWin64 = false;
    // One entry per listed key and per key above one that the listing brings in (RegistryIndex.h).
    Index mIndex;
    QHash<QString, ValueTable> mValues; // the keys asked for so far
};

} // namespace platform::registry
