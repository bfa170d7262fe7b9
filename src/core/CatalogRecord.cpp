#include "core/CatalogRecord.h"

#include <array>
#include <utility>

static_assert(sizeof(CatalogRecord) == 44, "a record is its line's place and nine small places");
static_assert(offsetof(CatalogRecord, Category) == offsetof(CatalogRecord, Spare),
              "the fields take no room of their own");

struct CatalogRecord::Texts {
    std::array<CatalogText, kFieldCount> fields;
};

namespace {
uint32_t slotOf(uint64_t head) {
    return static_cast<uint32_t>((head >> 1) & ((uint64_t(1) << catalogtext::kSlotBits) - 1));
}
qsizetype lineOf(uint64_t head) {
    return static_cast<qsizetype>((head >> (1 + catalogtext::kSlotBits)) &
                                  ((uint64_t(1) << catalogtext::kPlaceBits) - 1));
}
uint64_t lineHead(uint32_t slot, qsizetype lineStart) {
    return 1 | (uint64_t(slot) << 1) | (uint64_t(lineStart) << (1 + catalogtext::kSlotBits));
}
} // namespace

CatalogRecord::Texts* CatalogRecord::texts() const {
    const uint64_t h = head();
    return h != 0 && (h & 1) == 0 ? reinterpret_cast<Texts*>(h) : nullptr;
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
    std::memset(mPlaces, 0, sizeof mPlaces);
}

CatalogRecord::CatalogRecord(const CatalogRecord& other) {
    const uint64_t h = other.head();
    if (h & 1)
        ++catalogtext::storeInSlot(slotOf(h))->refs;
    if (const Texts* t = other.texts())
        setHead(reinterpret_cast<uint64_t>(new Texts(*t)));
    else
        setHead(h);
    std::memcpy(mPlaces, other.mPlaces, sizeof mPlaces);
}

CatalogRecord::CatalogRecord(CatalogRecord&& other) noexcept {
    std::memcpy(mHead, other.mHead, sizeof mHead);
    std::memcpy(mPlaces, other.mPlaces, sizeof mPlaces);
    other.setHead(0);
    std::memset(other.mPlaces, 0, sizeof other.mPlaces);
}

CatalogRecord& CatalogRecord::operator=(const CatalogRecord& other) {
    if (this != &other) {
        CatalogRecord copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CatalogRecord& CatalogRecord::operator=(CatalogRecord&& other) noexcept {
    if (this != &other) {
        drop();
        std::memcpy(mHead, other.mHead, sizeof mHead);
        std::memcpy(mPlaces, other.mPlaces, sizeof mPlaces);
        other.setHead(0);
        std::memset(other.mPlaces, 0, sizeof other.mPlaces);
    }
    return *this;
}

CatalogText CatalogRecord::field(std::size_t k) const {
    const uint64_t h = head();
    if (const Texts* t = texts())
        return t->fields[k];
    if (!(h & 1) || k >= kLineFieldCount || mPlaces[2 * k + 1] == 0)
        return {};
    return CatalogText::placeIn(slotOf(h), lineOf(h) + mPlaces[2 * k], mPlaces[2 * k + 1]);
}

bool CatalogRecord::bytesView(std::size_t k, QByteArrayView& bytes, bool& utf8) const {
    const uint64_t h = head();
    if (!(h & 1))
        return h != 0 && texts()->fields[k].bytesView(bytes, utf8);
    if (k >= kLineFieldCount || mPlaces[2 * k + 1] == 0)
        return false;
    const catalogtext::Store& store = *catalogtext::storeInSlot(slotOf(h));
    bytes =
        QByteArrayView(store.bytes.constData() + lineOf(h) + mPlaces[2 * k], mPlaces[2 * k + 1]);
    utf8 = store.utf8;
    return true;
}

// The first field placed in a record of empty fields gives the line's start; the later fields
// lie after it.
bool CatalogRecord::startLine(std::size_t k, uint32_t slot, qsizetype start, qsizetype length) {
    ++catalogtext::storeInSlot(slot)->refs;
    setHead(lineHead(slot, start));
    mPlaces[2 * k] = 0;
    mPlaces[2 * k + 1] = static_cast<uint16_t>(length);
    return true;
}

CatalogRecord::Texts& CatalogRecord::expand() {
    if (Texts* t = texts())
        return *t;
    auto* t = new Texts;
    for (std::size_t k = 0; k < kLineFieldCount; ++k)
        t->fields[k] = field(k);
    drop();
    setHead(reinterpret_cast<uint64_t>(t));
    return *t;
}

// Any text that is no place within the record's line.
void CatalogRecord::setOwnField(std::size_t k, const CatalogText& text) {
    if (!texts() && text.isEmpty()) {
        if (k < kLineFieldCount) { // Spare is no place of a line: always empty here
            mPlaces[2 * k] = 0;
            mPlaces[2 * k + 1] = 0;
        }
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
    constexpr qsizetype kMost = (qsizetype(1) << catalogtext::kPlaceBits) - 1;
    if (store->slot != 0 && start <= kMost && length <= kMost &&
        placeInLine(k, store->slot, start, length))
        return;
    setField(k, source.piece(start, length));
}

CatalogText& CatalogRecord::ownText(std::size_t k) {
    return expand().fields[k];
}

bool operator==(const CatalogRecord& a, const CatalogRecord& b) {
    if (a.head() == b.head() && !a.texts() &&
        std::memcmp(a.mPlaces, b.mPlaces, sizeof a.mPlaces) == 0)
        return true;
    for (std::size_t k = 0; k < CatalogRecord::kFieldCount; ++k)
        if (!(a.field(k) == b.field(k)))
            return false;
    return true;
}
