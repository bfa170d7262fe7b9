#pragma once
// What the index pass (RegistryIndex.h) and the reading of a key's values (RegistryHive.h) share:
// the store's file, held open and read within the bound, and the rules for the store's lines.

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/types.h>

namespace platform::registry {

// The most that is ever read of a store: one byte past it is read to tell a larger file, and
// nothing beyond, however the file grows while it is read. The store is read in blocks into an
// index of offsets, so what it costs in memory is a small share of this.
constexpr qint64 kStoreFileLimit = 256 * 1024 * 1024;

// The store's file, held open: what is read after the index comes from the file it was made of.
class StoreFile {
public:
    explicit StoreFile(int fd) : mFd(fd) {}
    ~StoreFile();
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    int fd() const { return mFd; }
    // Up to `size` bytes from `offset` on, fewer only at the file's end or past the bound and one
    // byte; -1 when it cannot be read. Safe to call from several threads at once.
    ssize_t read(uint64_t offset, char* into, std::size_t size) const;

private:
    int mFd = -1;
};

// Whether the bytes are all ASCII (eight at a time).
inline bool isAscii(const char* p, std::size_t size) {
    const char* end = p + size;
    uint64_t high = 0;
    for (; end - p >= 8; p += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p, 8);
        high |= word;
    }
    for (; p < end; ++p)
        high |= static_cast<uint8_t>(*p);
    return (high & 0x8080808080808080ull) == 0;
}

// The first line without a byte-order mark that a UTF-8 text may begin with.
QByteArrayView headerOf(QByteArrayView line, bool utf8);
// A line of the text: ASCII bytes read alike in either decoding.
QString decoded(QByteArrayView line, bool utf8);
// The name of a key line ("[name] stamp"), escapes resolved; false for a line that is no key.
bool keyName(QByteArrayView line, bool utf8, QString& name);

// A continued value's lines are taken as its reader joins them (each line's backslash cut, the
// next line trimmed and added), so that a line inside one is never mistaken for a key. Whether
// the joined text goes on depends only on the backslashes that end it: they are counted, up to
// the joined text's last kJoinedTail characters (what is kept of it).
constexpr int kJoinedTail = 256;
// Whether a line of a key begins a value that goes on over the next lines; if so `trailing` holds
// the backslashes that end what is kept of it.
bool beginsContinuedValue(QByteArrayView line, bool utf8, int& trailing);
// The next line of a continued value added to the joined text that `trailing` backslashes end;
// whether the value goes on after it.
bool continuesAfter(QByteArrayView line, bool utf8, int& trailing);

} // namespace platform::registry
