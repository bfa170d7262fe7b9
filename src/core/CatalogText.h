#pragma once
// The text of one catalog field. A field read from the catalog file is a place in the file's
// bytes, which the program keeps in its own memory for as long as any field refers to them; it is
// decoded each time it is read, so the catalog costs the file's bytes and a few bytes per field
// (CatalogRecord.h) instead of one string per field. A field set from a string holds that string.
// Either way it reads as exactly the QString an eager read would give, and it behaves as a value:
// copies share the bytes, and changing one copy never shows in another.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <cstdint>
#include <limits>
#include <utility>

namespace catalogtext {
// What fields refer to: a catalog file's bytes, or one field's own string. Counted without
// atomics: a field is used on one thread at a time (the records live on the program's main
// thread; a catalog read ahead is split on a thread of its own before they are handed over).
struct Store {
    int refs = 1;
    bool own = false; // `text` is the field's own string; else `bytes` are a catalog file's
    bool utf8 = false;
    uint32_t slot = 0; // a catalog file's number among the files fields refer to (0: none)
    QByteArray bytes;
    QString text;
};

// The catalog files that fields refer to, by number: a field keeps a file's number and its place
// in the bytes in one word of 64 bits (a record keeps its line's number and start so). 2,047
// files can be referred to at once; the fields of one more are decoded when they are made.
constexpr int kSlotBits = 11;
constexpr int kPlaceBits = 26; // a start and a length each: up to 64 MiB - 1
// The store of each number (number 0 never has one). A number is given and taken back under a
// lock; a field reads its store only while it holds a count of it.
inline std::atomic<Store*> gSlotStores[1u << kSlotBits];
inline Store* storeInSlot(uint32_t slot) {
    return gSlotStores[slot].load(std::memory_order_relaxed);
}
// Lets go of a store whose count reached zero (its number is free again).
void release(Store* store);
} // namespace catalogtext

class CatalogText {
public:
    CatalogText() = default;
    CatalogText(const QString& text);
    CatalogText(QString&& text);

    CatalogText(const CatalogText& other) : mWord(other.mWord) {
        if (catalogtext::Store* s = store())
            ++s->refs;
    }
    CatalogText(CatalogText&& other) noexcept : mWord(std::exchange(other.mWord, 0)) {}
    CatalogText& operator=(const CatalogText& other) {
        CatalogText copy(other);
        swap(copy);
        return *this;
    }
    CatalogText& operator=(CatalogText&& other) noexcept {
        CatalogText moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~CatalogText() {
        if (catalogtext::Store* s = store(); s && --s->refs == 0)
            catalogtext::release(s);
    }
    void swap(CatalogText& other) noexcept { std::swap(mWord, other.mWord); }

    // The text.
    QString toString() const;
    operator QString() const { return toString(); }

    bool isEmpty() const;
    qsizetype size() const { return toString().size(); }
    // At most the first n characters, decoding no more of a long field than they need.
    QString left(qsizetype n) const;

    // Changing the text makes it a string of its own first.
    QChar& operator[](qsizetype i);
    CatalogText& append(const QString& text);

    // For a piece of a catalog file: its bytes and whether they are UTF-8 (else Windows-1252).
    // False for a text of its own.
    bool bytesView(QByteArrayView& bytes, bool& utf8) const;

    friend bool operator==(const CatalogText& a, const CatalogText& b);
    friend bool operator==(const CatalogText& a, const QString& b) { return a.toString() == b; }

private:
    friend class CatalogSource;
    friend class CatalogRecord;
    QString& ownText();
    // The place of `length` bytes from `start` in the file numbered `slot`, counting it.
    static CatalogText placeIn(uint32_t slot, qsizetype start, qsizetype length) {
        CatalogText text;
        ++catalogtext::storeInSlot(slot)->refs;
        text.mWord = placeWord(slot, start, length);
        return text;
    }
    static uint64_t placeWord(uint32_t slot, qsizetype start, qsizetype length) {
        return 1 | (uint64_t(slot) << 1) | (uint64_t(start) << (1 + catalogtext::kSlotBits)) |
               (uint64_t(length) << (1 + catalogtext::kSlotBits + catalogtext::kPlaceBits));
    }

    // 0: the empty text. Lowest bit 1: a place in a catalog file (the file's number in the next
    // kSlotBits bits, then the start, then the length). Else the address of the text's own store.
    static constexpr uint64_t kPlaceMask = (uint64_t(1) << catalogtext::kPlaceBits) - 1;
    bool isPlace() const { return (mWord & 1) != 0; }
    uint32_t slot() const {
        return static_cast<uint32_t>(mWord >> 1) & ((1u << catalogtext::kSlotBits) - 1);
    }
    qsizetype start() const {
        return static_cast<qsizetype>((mWord >> (1 + catalogtext::kSlotBits)) & kPlaceMask);
    }
    qsizetype length() const {
        return static_cast<qsizetype>(mWord >>
                                      (1 + catalogtext::kSlotBits + catalogtext::kPlaceBits));
    }
    catalogtext::Store* store() const {
        if (!mWord)
            return nullptr;
        return isPlace() ? catalogtext::storeInSlot(slot())
                         : reinterpret_cast<catalogtext::Store*>(mWord);
    }
    // The bytes of a place.
    QByteArrayView placeBytes(const catalogtext::Store& s) const {
        return QByteArrayView(s.bytes.constData() + start(), length());
    }

    uint64_t mWord = 0;
};

// The bytes of one catalog file as the reader read them, with their encoding; it makes the fields
// that refer to them. Copies share the bytes, which stay as long as a source or a field needs them.
class CatalogSource {
public:
    CatalogSource() = default;
    CatalogSource(const QByteArray& bytes, bool utf8);
    CatalogSource(const CatalogSource& other) : mStore(other.mStore) {
        if (mStore)
            ++mStore->refs;
    }
    CatalogSource& operator=(const CatalogSource& other) {
        CatalogSource copy(other);
        std::swap(mStore, copy.mStore);
        return *this;
    }
    ~CatalogSource() {
        if (mStore && --mStore->refs == 0)
            catalogtext::release(mStore);
    }

    // The text of `length` bytes from `start`.
    CatalogText piece(qsizetype start, qsizetype length) const {
        if (length <= 0 || !mStore)
            return {};
        // A file without a number, or a place beyond what a field keeps: that text is decoded at
        // once instead.
        constexpr qsizetype kMost = (qsizetype(1) << catalogtext::kPlaceBits) - 1;
        if (mStore->slot == 0 || start > kMost || length > kMost)
            return decodedPiece(start, length);
        CatalogText text;
        ++mStore->refs;
        text.mWord = CatalogText::placeWord(mStore->slot, start, length);
        return text;
    }

private:
    friend class CatalogRecord;
    CatalogText decodedPiece(qsizetype start, qsizetype length) const;

    catalogtext::Store* mStore = nullptr;
};

// The text as a test failure shows it.
char* toString(const CatalogText& text);
