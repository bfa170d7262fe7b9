/*
 * Keeps a catalog entry's fields in one of two forms, as places within a line of a counted file
 * store or as texts in a heap block the record owns. Setting a field tries the place form first
 * and falls back to expand(), after which the record stays a block until it is dropped or
 * assigned. Copying, moving and dropping keep the store's count and the block's ownership in step
 * with the first word.
 */
#include "core/CatalogRecord.h"

#include <array>
#include <utility>

// The head takes 8 bytes, the gaps 2 and the nine ends 18, which makes 28, rounded up to 32 by the
// head's alignment.
static_assert(sizeof(CatalogRecord) == 32, "a record is its line's place and nine small ends");
// CatalogFieldRef::record() subtracts Category's offset whatever the field, so the fields must
// share one address.
static_assert(offsetof(CatalogRecord, Category) == offsetof(CatalogRecord, Spare),
              "the fields take no room of their own");
static_assert(CatalogRecord::kLineFieldCount <= 15, "the count of placed fields takes 4 bits");

struct CatalogRecord::Texts {
    std::array<CatalogText, kFieldCount> fields;
};

CatalogRecord::Texts* CatalogRecord::texts() const {
    const uint64_t h = head();
    // A block's address is even through its alignment, which leaves the lowest bit free to mark a
    // place.
    return h != 0 && (h & 1) == 0 ? reinterpret_cast<Texts*>(h) : nullptr;
}

void CatalogRecord::countFile(uint32_t slot) {
    ++catalogtext::storeInSlot(slot)->refs;
}

void CatalogRecord::drop() {
    const uint64_t h = head();
    if (h & 1) {
        catalogtext::Store* store = catalogtext::storeInSlot(slotOf(h));
        if (--store->refs == 0)
            catalogtext::release(store);
    } else if (h) {
        delete reinterpret_cast<Texts*>(h);
    }
    setHead(0);
    mGaps = 0;
    std::memset(mEnds, 0, sizeof mEnds);
}

CatalogRecord::CatalogRecord(const CatalogRecord& other) : mGaps(other.mGaps) {
    const uint64_t h = other.head();
    // A copied place is one more reference to the file, while a block is duplicated so that each
    // record deletes its own.
    if (h & 1)
        countFile(slotOf(h));
    if (const Texts* t = other.texts())
        setHead(reinterpret_cast<uint64_t>(new Texts(*t)));
    else
        setHead(h);
    std::memcpy(mEnds, other.mEnds, sizeof mEnds);
}

CatalogRecord::CatalogRecord(CatalogRecord&& other) noexcept : mGaps(other.mGaps) {
    mHead = other.mHead;
    std::memcpy(mEnds, other.mEnds, sizeof mEnds);
    // The reference or block changes hands without counting; emptying the source keeps its
    // destructor from letting go of it too.
    other.setHead(0);
    other.mGaps = 0;
    std::memset(other.mEnds, 0, sizeof other.mEnds);
}

CatalogRecord& CatalogRecord::operator=(const CatalogRecord& other) {
    if (this != &other) {
        // The copy is made first, so a failed allocation leaves this record unchanged.
        CatalogRecord copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CatalogRecord& CatalogRecord::operator=(CatalogRecord&& other) noexcept {
    if (this != &other) {
        drop();
        mHead = other.mHead;
        mGaps = other.mGaps;
        std::memcpy(mEnds, other.mEnds, sizeof mEnds);
        other.setHead(0);
        other.mGaps = 0;
        std::memset(other.mEnds, 0, sizeof other.mEnds);
    }
    return *this;
}

CatalogText CatalogRecord::field(std::size_t k) const {
    const uint64_t h = head();
    if (const Texts* t = texts())
        return t->fields[k];
    if (!(h & 1) || k >= countOf(h))
        return {};
    // If field 0 ends at 5 and field 1 has gap 3 and end 12, field 1 starts at 8 and is 4 long.
    const qsizetype start = startOf(h, k);
    const qsizetype length = mEnds[k] - start;
    if (length == 0)
        return {};
    return CatalogText::placeIn(slotOf(h), lineOf(h) + start, length);
}

bool CatalogRecord::ownBytesView(std::size_t k, QByteArrayView& bytes, bool& utf8) const {
    return texts()->fields[k].bytesView(bytes, utf8);
}

CatalogRecord::Texts& CatalogRecord::expand() {
    if (Texts* t = texts())
        return *t;
    auto* t = new Texts;
    // The fields are taken before drop() clears the places they are read from; Spare stays empty
    // in the new block.
    for (std::size_t k = 0; k < kLineFieldCount; ++k)
        t->fields[k] = field(k);
    drop();
    setHead(reinterpret_cast<uint64_t>(t));
    return *t;
}

// Any text that is no place within the record's line.
void CatalogRecord::setOwnField(std::size_t k, const CatalogText& text) {
    // With fields 0 to 4 placed, field 4 can be emptied in place, but emptying field 2 needs the
    // block.
    if (!texts() && text.isEmpty()) {
        // Spare is no field of a line: always empty while the record holds one.
        if (k >= kLineFieldCount || placeInLine(k, 0, 0, 0))
            return;
    }
    expand().fields[k] = text;
}

void CatalogRecord::setPiece(std::size_t k, const CatalogSource& source, qsizetype start,
                             qsizetype length) {
    const catalogtext::Store* store = source.mStore;
    if (length <= 0 || !store) {
        setField(k, CatalogText());
        return;
    }
    // A larger start would spill into the count's bits when it is packed into the head.
    constexpr qsizetype kMost = (qsizetype(1) << catalogtext::kPlaceBits) - 1;
    if (store->slot != 0 && start <= kMost && length <= kMost &&
        placeInLine(k, store->slot, start, length))
        return;
    setField(k, source.piece(start, length));
}

uint32_t CatalogRecord::sourceSlot(const CatalogSource& source) {
    return source.mStore ? source.mStore->slot : 0;
}

CatalogText& CatalogRecord::ownText(std::size_t k) {
    // The reference points into the record's block and ends when the record drops it.
    return expand().fields[k];
}

bool operator==(const CatalogRecord& a, const CatalogRecord& b) {
    // Equal places in one file need no text compared. Records that differ here can still be equal,
    // such as the same texts on two lines, so the fields decide.
    if (a.head() == b.head() && !a.texts() && a.mGaps == b.mGaps &&
        std::memcmp(a.mEnds, b.mEnds, sizeof a.mEnds) == 0)
        return true;
    for (std::size_t k = 0; k < CatalogRecord::kFieldCount; ++k)
        if (!(a.field(k) == b.field(k)))
            return false;
    return true;
}
