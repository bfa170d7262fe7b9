#pragma once
// One catalog entry: its ten fields, named as the program names them (record.Name). A field reads
// as the QString it holds (CatalogText.h) and is set from a QString or a CatalogText.
//
// An entry read from the catalog file keeps its line's place once (the file's number and where the
// line starts) and each field's place as two small numbers within that line (its start and its
// length, 16 bits each), so that a record takes 44 bytes instead of ten fields of eight. A record
// whose field cannot be told so (a text of its own, a place in another file or line, a line longer
// than 64 KiB) holds its ten fields as texts of their own instead, in a block of its own. Either
// way a record is a value: copies share the file's bytes, and changing one copy never shows in
// another.

#include "core/CatalogText.h"

#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

class CatalogRecord;

// A field of a record as a member of it: it holds nothing itself and reads and writes its
// record's field number K. It cannot be copied on its own (a copy would belong to no record):
// CatalogText text = record.Name takes the field's text.
template <int K> class CatalogFieldRef {
public:
    CatalogFieldRef(const CatalogFieldRef&) = delete;

    CatalogText text() const;
    operator CatalogText() const { return text(); }
    operator QString() const { return text().toString(); }
    QString toString() const { return text().toString(); }
    bool isEmpty() const;
    qsizetype size() const { return text().size(); }
    QString left(qsizetype n) const { return text().left(n); }
    bool bytesView(QByteArrayView& bytes, bool& utf8) const;

    CatalogFieldRef& operator=(const CatalogFieldRef& other) { return *this = other.text(); }
    template <int J> CatalogFieldRef& operator=(const CatalogFieldRef<J>& other) {
        return *this = other.text();
    }
    CatalogFieldRef& operator=(const CatalogText& text);
    CatalogFieldRef& operator=(const QString& text) { return *this = CatalogText(text); }
    CatalogFieldRef& operator=(const char* text) { return *this = CatalogText(QString(text)); }
    // Changing the text in place makes it a text of its own first.
    QChar& operator[](qsizetype i);
    CatalogFieldRef& append(const QString& text);

    friend bool operator==(const CatalogFieldRef& a, const CatalogText& b) { return a.text() == b; }
    friend bool operator==(const CatalogFieldRef& a, const QString& b) { return a.text() == b; }

private:
    friend class CatalogRecord;
    CatalogFieldRef() = default;
    const CatalogRecord& record() const;
    CatalogRecord& record();
};

class CatalogRecord {
public:
    // The fields, in record order; the first nine are the values of an entry in the catalog file,
    // in file order.
    [[no_unique_address]] CatalogFieldRef<0> Category;
    [[no_unique_address]] CatalogFieldRef<1> Name;
    [[no_unique_address]] CatalogFieldRef<2> Author;
    [[no_unique_address]] CatalogFieldRef<3> Email;
    [[no_unique_address]] CatalogFieldRef<4> Rating;
    [[no_unique_address]] CatalogFieldRef<5> Description;
    [[no_unique_address]] CatalogFieldRef<6> Review;
    [[no_unique_address]] CatalogFieldRef<7> Package;
    [[no_unique_address]] CatalogFieldRef<8> InstallMethod;
    [[no_unique_address]] CatalogFieldRef<9> Spare; // never set, never read: always empty

    static constexpr std::size_t kFieldCount = 10;
    static constexpr std::size_t kLineFieldCount = 9; // the fields a line of the file holds

    CatalogRecord() = default;
    CatalogRecord(const CatalogRecord& other);
    CatalogRecord(CatalogRecord&& other) noexcept;
    CatalogRecord& operator=(const CatalogRecord& other);
    CatalogRecord& operator=(CatalogRecord&& other) noexcept;
    ~CatalogRecord() { drop(); }

    // Field k's text (k < kFieldCount).
    CatalogText field(std::size_t k) const;
    void setField(std::size_t k, const CatalogText& text);
    // Field k as `length` bytes from `start` of the file `source` holds: what setField of
    // source.piece(start, length) stores, without making the piece first.
    void setPiece(std::size_t k, const CatalogSource& source, qsizetype start, qsizetype length);
    // For a field that is a piece of a catalog file: its bytes and whether they are UTF-8 (else
    // Windows-1252); false for any other field (an empty one among them).
    bool bytesView(std::size_t k, QByteArrayView& bytes, bool& utf8) const;
    // Field k as a text of its own, to be changed in place (the record holds texts then).
    CatalogText& ownText(std::size_t k);
    // Whether the record holds its fields as places within one line of a file (or holds none).
    bool isCompact() const { return (head() & 1) != 0 || head() == 0; }

    friend bool operator==(const CatalogRecord& a, const CatalogRecord& b);

    // The record's own state; read and written through the fields above alone. The first word
    // (two halves, so that the record needs no more than 4-byte alignment) is 0 for a record of
    // empty fields; with its lowest bit set, a line's place (the file's number in the next
    // kSlotBits bits, then the line's start); else the address of the record's own block of
    // texts. mPlaces holds each line field's start within the line and its length.
    uint32_t mHead[2] = {0, 0};
    uint16_t mPlaces[2 * kLineFieldCount] = {};

private:
    struct Texts;
    uint64_t head() const {
        uint64_t h = 0;
        std::memcpy(&h, mHead, sizeof h);
        return h;
    }
    void setHead(uint64_t h) { std::memcpy(mHead, &h, sizeof h); }
    Texts* texts() const;
    // Lets go of what the record holds; it is then empty.
    void drop();
    // The fields as texts of their own block (a compact record is turned into one).
    Texts& expand();
    // Field k (a line field) as a place in the file numbered `slot`, when it fits in the
    // record's line; false otherwise, and nothing is changed.
    bool placeInLine(std::size_t k, uint32_t slot, qsizetype start, qsizetype length) {
        constexpr qsizetype kMostInLine = 0xFFFF; // a start within the line, and a length
        if (k >= kLineFieldCount || length > kMostInLine)
            return false;
        const uint64_t h = head();
        if (h == 0)
            return startLine(k, slot, start, length);
        const qsizetype line = static_cast<qsizetype>((h >> kLineShift) & kLineMask);
        if (!(h & 1) || ((h >> 1) & kSlotMask) != slot || start < line ||
            start - line > kMostInLine)
            return false;
        mPlaces[2 * k] = static_cast<uint16_t>(start - line);
        mPlaces[2 * k + 1] = static_cast<uint16_t>(length);
        return true;
    }
    bool startLine(std::size_t k, uint32_t slot, qsizetype start, qsizetype length);
    void setOwnField(std::size_t k, const CatalogText& text);

    static constexpr int kLineShift = 1 + catalogtext::kSlotBits;
    static constexpr uint64_t kSlotMask = (uint64_t(1) << catalogtext::kSlotBits) - 1;
    static constexpr uint64_t kLineMask = (uint64_t(1) << catalogtext::kPlaceBits) - 1;
};

inline void CatalogRecord::setField(std::size_t k, const CatalogText& text) {
    if (text.isPlace() && placeInLine(k, text.slot(), text.start(), text.length()))
        return;
    setOwnField(k, text);
}

template <int K> const CatalogRecord& CatalogFieldRef<K>::record() const {
    return *reinterpret_cast<const CatalogRecord*>(reinterpret_cast<const char*>(this) -
                                                   offsetof(CatalogRecord, Category));
}
template <int K> CatalogRecord& CatalogFieldRef<K>::record() {
    return *reinterpret_cast<CatalogRecord*>(reinterpret_cast<char*>(this) -
                                             offsetof(CatalogRecord, Category));
}
template <int K> CatalogText CatalogFieldRef<K>::text() const {
    return record().field(K);
}
template <int K> bool CatalogFieldRef<K>::isEmpty() const {
    QByteArrayView bytes;
    bool utf8 = false;
    return !record().bytesView(K, bytes, utf8) && text().isEmpty();
}
template <int K> bool CatalogFieldRef<K>::bytesView(QByteArrayView& bytes, bool& utf8) const {
    return record().bytesView(K, bytes, utf8);
}
template <int K> CatalogFieldRef<K>& CatalogFieldRef<K>::operator=(const CatalogText& text) {
    record().setField(K, text);
    return *this;
}
template <int K> QChar& CatalogFieldRef<K>::operator[](qsizetype i) {
    return record().ownText(K)[i];
}
template <int K> CatalogFieldRef<K>& CatalogFieldRef<K>::append(const QString& text) {
    record().ownText(K).append(text);
    return *this;
}

// A field of CatalogRecord by its number, as the tables of fields name them: made from a member
// (&CatalogRecord::Name), or none (nullptr).
class CatalogField {
public:
    constexpr CatalogField() = default;
    constexpr CatalogField(std::nullptr_t) {}
    template <int K> constexpr CatalogField(CatalogFieldRef<K> CatalogRecord::*) : mIndex(K) {}
    constexpr explicit operator bool() const { return mIndex >= 0; }
    constexpr std::size_t index() const { return static_cast<std::size_t>(mIndex); }
    CatalogText of(const CatalogRecord& record) const { return record.field(index()); }
    void set(CatalogRecord& record, const CatalogText& text) const {
        record.setField(index(), text);
    }
    friend constexpr bool operator==(CatalogField, CatalogField) = default;

private:
    int mIndex = -1;
};
