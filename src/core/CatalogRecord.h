#pragma once
// One catalog entry: its ten fields, named as the program names them (record.Name). A field reads
// as the QString it holds (CatalogText.h) and is set from a QString or a CatalogText.
//
// An entry read from the catalog file keeps its line's place once (the file's number and where the
// line starts) and each field's place as small numbers within that line (where it ends, 16 bits,
// and how far it starts after the field before it ends, 4 bits), so that a record takes 32 bytes
// instead of ten fields of eight. A record whose field cannot be told so (a text of its own, a
// place in another file, fields out of the line's order or more than 15 bytes apart, a line whose
// fields end beyond 64 KiB) holds its ten fields as texts of their own instead, in a block of its
// own. Either way a record is a value: copies share the file's bytes, and changing one copy never
// shows in another.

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
    // The nine line fields in turn, spans[k] giving field k's start and length in `source`'s
    // bytes: what setPiece of each in turn stores, done in one go for a record of empty fields.
    template <class Spans> void setLine(const CatalogSource& source, const Spans& spans) {
        if (head() != 0 || !placeLine(sourceSlot(source), spans))
            for (std::size_t k = 0; k < kLineFieldCount; ++k)
                setPiece(k, source, spans[k].start, spans[k].length);
    }
    // For a field that is a piece of a catalog file: its bytes and whether they are UTF-8 (else
    // Windows-1252); false for any other field (an empty one among them).
    // (Inline: the search asks it for every field of every entry it looks at.)
    bool bytesView(std::size_t k, QByteArrayView& bytes, bool& utf8) const {
        const uint64_t h = head();
        if (!(h & 1))
            return h != 0 && ownBytesView(k, bytes, utf8);
        if (k >= countOf(h))
            return false;
        const qsizetype start = startOf(h, k);
        const qsizetype length = mEnds[k] - start;
        if (length == 0)
            return false;
        const catalogtext::Store& store = *catalogtext::storeInSlot(slotOf(h));
        bytes = QByteArrayView(store.bytes.constData() + lineOf(h) + start, length);
        utf8 = store.utf8;
        return true;
    }
    // Field k as a text of its own, to be changed in place (the record holds texts then).
    CatalogText& ownText(std::size_t k);
    // Whether the record holds its fields as places within one line of a file (or holds none).
    bool isCompact() const { return (head() & 1) != 0 || head() == 0; }

    friend bool operator==(const CatalogRecord& a, const CatalogRecord& b);

    // The record's own state; read and written through the fields above alone. The first word
    // is 0 for a record of empty fields; else with its lowest bit set, a line's place: the file's
    // number (kSlotBits bits), the line's start (kPlaceBits), how many line fields are placed (4
    // bits) and the gaps of the first five fields (4 bits each); without it, the address of the
    // record's own block of texts. mGaps holds the gaps of the other four fields, mEnds where each
    // line field ends within the line. Field k starts its gap after the end of field k - 1 (the
    // line's start for the first).
    uint64_t mHead = 0; // aligned, so that a leak checker finds the address it may hold
    uint16_t mGaps = 0;
    uint16_t mEnds[kLineFieldCount] = {};

private:
    struct Texts;
    static constexpr int kLineShift = 1 + catalogtext::kSlotBits;
    static constexpr int kCountShift = kLineShift + catalogtext::kPlaceBits;
    static constexpr int kGapShift = kCountShift + 4;
    static constexpr std::size_t kGapsInHead = 5;
    static_assert(kGapShift + 4 * kGapsInHead <= 64, "the first fields' gaps fit in the head");
    static_assert(4 * (kLineFieldCount - kGapsInHead) <= 8 * sizeof(uint16_t),
                  "the other fields' gaps fit in mGaps");
    static constexpr uint64_t kSlotMask = (uint64_t(1) << catalogtext::kSlotBits) - 1;
    static constexpr uint64_t kLineMask = (uint64_t(1) << catalogtext::kPlaceBits) - 1;
    static constexpr qsizetype kMostInLine = 0xFFFF; // where a field may end within its line
    static constexpr qsizetype kMostGap = 15;

    uint64_t head() const { return mHead; }
    void setHead(uint64_t h) { mHead = h; }
    static uint32_t slotOf(uint64_t h) { return static_cast<uint32_t>((h >> 1) & kSlotMask); }
    static qsizetype lineOf(uint64_t h) {
        return static_cast<qsizetype>((h >> kLineShift) & kLineMask);
    }
    static std::size_t countOf(uint64_t h) {
        return static_cast<std::size_t>((h >> kCountShift) & 15);
    }
    unsigned gapOf(uint64_t h, std::size_t k) const {
        return k < kGapsInHead ? static_cast<unsigned>((h >> (kGapShift + 4 * k)) & 15)
                               : (mGaps >> (4 * (k - kGapsInHead))) & 15u;
    }
    // Where line field k starts within the line, and its length (k below the placed count).
    qsizetype startOf(uint64_t h, std::size_t k) const {
        return (k ? mEnds[k - 1] : 0) + static_cast<qsizetype>(gapOf(h, k));
    }
    Texts* texts() const;
    // bytesView() of a record that holds its fields as texts of their own.
    bool ownBytesView(std::size_t k, QByteArrayView& bytes, bool& utf8) const;
    // Lets go of what the record holds; it is then empty.
    void drop();
    // The fields as texts of their own block (a compact record is turned into one).
    Texts& expand();
    // Field k (a line field) as a place in the file numbered `slot` (an empty field when the
    // length is 0), when it follows the fields placed before it in the record's line (the last
    // one placed may be placed again): false otherwise, and nothing is changed.
    bool placeInLine(std::size_t k, uint32_t slot, qsizetype start, qsizetype length) {
        if (k >= kLineFieldCount)
            return false;
        uint64_t h = head();
        const bool fresh = h == 0;
        if (fresh) {
            if (length == 0)
                return true; // still a record of empty fields
            h = 1 | (uint64_t(slot) << 1) | (uint64_t(start) << kLineShift);
        } else if (!(h & 1) || (length != 0 && slotOf(h) != slot)) {
            return false;
        }
        std::size_t count = countOf(h);
        if (k + 1 == count)
            count = k;
        if (k < count)
            return false;
        // The fields between the last one placed and this one are empty, at the last one's end.
        const qsizetype last = count ? mEnds[count - 1] : 0;
        const qsizetype offset = length == 0 ? last : start - lineOf(h);
        const qsizetype gap = offset - last;
        if (gap < 0 || gap > kMostGap || offset + length > kMostInLine)
            return false;
        if (fresh)
            countFile(slot);
        for (std::size_t j = count; j < k; ++j) {
            mEnds[j] = static_cast<uint16_t>(last);
            setGap(h, mGaps, j, 0);
        }
        mEnds[k] = static_cast<uint16_t>(offset + length);
        setGap(h, mGaps, k, static_cast<unsigned>(gap));
        setHead((h & ~(uint64_t(15) << kCountShift)) | (uint64_t(k + 1) << kCountShift));
        return true;
    }
    // Field k's gap, in the first word or in the other gaps' place.
    static void setGap(uint64_t& h, uint16_t& gaps, std::size_t k, unsigned gap) {
        if (k < kGapsInHead) {
            const int shift = kGapShift + 4 * static_cast<int>(k);
            h = (h & ~(uint64_t(15) << shift)) | (uint64_t(gap) << shift);
        } else {
            const unsigned shift = 4 * static_cast<unsigned>(k - kGapsInHead);
            gaps = static_cast<uint16_t>((gaps & ~(15u << shift)) | (gap << shift));
        }
    }
    // The nine line fields of a record of empty fields placed at once, as placeInLine places them
    // one after the other; false (nothing changed) where one does not fit.
    template <class Spans> bool placeLine(uint32_t slot, const Spans& spans) {
        if (slot == 0)
            return false;
        qsizetype line = -1;
        qsizetype last = 0;
        uint64_t h = 0;
        uint16_t gaps = 0;
        uint16_t ends[kLineFieldCount];
        for (std::size_t k = 0; k < kLineFieldCount; ++k) {
            const qsizetype length = spans[k].length;
            if (length > 0) {
                if (line < 0)
                    line = spans[k].start;
                const qsizetype offset = spans[k].start - line;
                const qsizetype gap = offset - last;
                if (gap < 0 || gap > kMostGap || length > kMostInLine ||
                    offset + length > kMostInLine)
                    return false;
                setGap(h, gaps, k, static_cast<unsigned>(gap));
                last = offset + length;
            }
            ends[k] = static_cast<uint16_t>(last);
        }
        if (line < 0)
            return true; // every field empty: still a record of empty fields
        if (line > qsizetype(kLineMask))
            return false;
        countFile(slot);
        setHead(h | 1 | (uint64_t(slot) << 1) | (uint64_t(line) << kLineShift) |
                (uint64_t(kLineFieldCount) << kCountShift));
        mGaps = gaps;
        std::memcpy(mEnds, ends, sizeof mEnds);
        return true;
    }
    static uint32_t sourceSlot(const CatalogSource& source);
    // Counts the file numbered `slot` for a record that starts to refer to it.
    static void countFile(uint32_t slot);
    void setOwnField(std::size_t k, const CatalogText& text);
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
