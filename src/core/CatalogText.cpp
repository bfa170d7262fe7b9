#include "core/CatalogText.h"

#include "platform/TextDecoding.h"

#include <limits>
#include <mutex>

namespace catalogtext {
namespace {
// The numbers not in use: those given back, and the next never given. Nothing here needs to be
// destroyed, so that fields that outlive everything else at the program's end still find it.
struct FreeSlots {
    std::mutex lock;
    uint32_t returned[1u << kSlotBits] = {};
    uint32_t returnedCount = 0;
    uint32_t next = 1;
};
constinit FreeSlots gFree;

// A number for `store`, or 0 when every number is in use.
uint32_t takeSlot(Store* store) {
    const std::lock_guard<std::mutex> hold(gFree.lock);
    uint32_t slot = 0;
    if (gFree.returnedCount > 0)
        slot = gFree.returned[--gFree.returnedCount];
    else if (gFree.next < (1u << kSlotBits))
        slot = gFree.next++;
    else
        return 0;
    gSlotStores[slot].store(store, std::memory_order_relaxed);
    return slot;
}
} // namespace

void release(Store* store) {
    if (store->slot != 0) {
        const std::lock_guard<std::mutex> hold(gFree.lock);
        gSlotStores[store->slot].store(nullptr, std::memory_order_relaxed);
        gFree.returned[gFree.returnedCount++] = store->slot;
    }
    delete store;
}
} // namespace catalogtext

namespace {
catalogtext::Store* ownStore(QString text) {
    auto* store = new catalogtext::Store;
    store->own = true;
    store->text = std::move(text);
    return store;
}

// The first bytes of a UTF-8 piece that decode to at least n characters, ending on a character's
// boundary: no character takes more than three bytes per UTF-16 unit.
qsizetype utf8PrefixFor(QByteArrayView bytes, qsizetype n) {
    if (n >= bytes.size() / 3)
        return bytes.size();
    qsizetype cut = 3 * n;
    while (cut < bytes.size() && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        ++cut;
    return cut;
}
} // namespace

CatalogText::CatalogText(const QString& text) : CatalogText(QString(text)) {}

CatalogText::CatalogText(QString&& text) {
    if (!text.isEmpty())
        mWord = reinterpret_cast<uint64_t>(ownStore(std::move(text)));
}

QString CatalogText::toString() const {
    const catalogtext::Store* s = store();
    if (!s)
        return {};
    if (!isPlace())
        return s->text;
    return platform::decodeItem(placeBytes(*s), s->utf8);
}

bool CatalogText::isEmpty() const {
    // Decoding never turns bytes into the empty text, nor the empty bytes into a character.
    if (!mWord)
        return true;
    return isPlace() ? length() == 0 : store()->text.isEmpty();
}

QString CatalogText::left(qsizetype n) const {
    if (!isPlace())
        return toString().left(n);
    const catalogtext::Store& s = *store();
    QByteArrayView bytes = placeBytes(s);
    if (n < 0)
        n = 0;
    // Windows-1252 gives one character per byte; UTF-8 decodes a prefix cut at a character's
    // boundary to the prefix of the whole text.
    bytes = bytes.first(s.utf8 ? utf8PrefixFor(bytes, n) : std::min(n, bytes.size()));
    return platform::decodeItem(bytes, s.utf8).left(n);
}

QString& CatalogText::ownText() {
    if (!mWord) {
        mWord = reinterpret_cast<uint64_t>(ownStore(QString()));
    } else if (isPlace() || store()->refs > 1) {
        CatalogText old;
        old.mWord = std::exchange(mWord, reinterpret_cast<uint64_t>(ownStore(toString())));
    }
    return store()->text;
}

QChar& CatalogText::operator[](qsizetype i) {
    return ownText()[i];
}

CatalogText& CatalogText::append(const QString& text) {
    ownText().append(text);
    return *this;
}

bool CatalogText::bytesView(QByteArrayView& bytes, bool& utf8) const {
    if (!isPlace())
        return false;
    const catalogtext::Store& s = *store();
    bytes = placeBytes(s);
    utf8 = s.utf8;
    return true;
}

bool operator==(const CatalogText& a, const CatalogText& b) {
    if (a.mWord == b.mWord)
        return true;
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty();
    return a.toString() == b.toString();
}

CatalogSource::CatalogSource(const QByteArray& bytes, bool utf8) : mStore(new catalogtext::Store) {
    mStore->bytes = bytes;
    mStore->utf8 = utf8;
    mStore->slot = catalogtext::takeSlot(mStore);
}

CatalogText CatalogSource::decodedPiece(qsizetype start, qsizetype length) const {
    return CatalogText(platform::decodeItem(
        QByteArrayView(mStore->bytes.constData() + start, length), mStore->utf8));
}

char* toString(const CatalogText& text) {
    return qstrdup(text.toString().toUtf8().constData());
}
