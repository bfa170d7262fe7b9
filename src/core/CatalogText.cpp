#include "core/CatalogText.h"

#include "platform/TextDecoding.h"

#include <limits>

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
        mStore = ownStore(std::move(text));
}

QString CatalogText::toString() const {
    if (!mStore)
        return {};
    if (mStore->own)
        return mStore->text;
    return platform::decodeItem(QByteArrayView(mStore->bytes.constData() + mStart, mLength),
                                mStore->utf8);
}

bool CatalogText::isEmpty() const {
    // Decoding never turns bytes into the empty text, nor the empty bytes into a character.
    return !mStore || (mStore->own ? mStore->text.isEmpty() : mLength == 0);
}

QString CatalogText::left(qsizetype n) const {
    if (!mStore || mStore->own)
        return toString().left(n);
    QByteArrayView bytes(mStore->bytes.constData() + mStart, mLength);
    if (n < 0)
        n = 0;
    // Windows-1252 gives one character per byte; UTF-8 decodes a prefix cut at a character's
    // boundary to the prefix of the whole text.
    bytes = bytes.first(mStore->utf8 ? utf8PrefixFor(bytes, n) : std::min(n, bytes.size()));
    return platform::decodeItem(bytes, mStore->utf8).left(n);
}

QString& CatalogText::ownText() {
    if (!mStore) {
        mStore = ownStore(QString());
    } else if (!mStore->own || mStore->refs > 1) {
        catalogtext::Store* own = ownStore(toString());
        CatalogText old;
        old.mStore = std::exchange(mStore, own);
    }
    mStart = mLength = 0;
    return mStore->text;
}

QChar& CatalogText::operator[](qsizetype i) {
    return ownText()[i];
}

CatalogText& CatalogText::append(const QString& text) {
    ownText().append(text);
    return *this;
}

bool CatalogText::bytesView(QByteArrayView& bytes, bool& utf8) const {
    if (!mStore || mStore->own)
        return false;
    bytes = QByteArrayView(mStore->bytes.constData() + mStart, mLength);
    utf8 = mStore->utf8;
    return true;
}

bool operator==(const CatalogText& a, const CatalogText& b) {
    if (a.mStore == b.mStore && a.mStart == b.mStart && a.mLength == b.mLength)
        return true;
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty();
    return a.toString() == b.toString();
}

CatalogSource::CatalogSource(const QByteArray& bytes, bool utf8) : mStore(new catalogtext::Store) {
    mStore->bytes = bytes;
    mStore->utf8 = utf8;
}

CatalogText CatalogSource::decodedPiece(qsizetype start, qsizetype length) const {
    return CatalogText(platform::decodeItem(
        QByteArrayView(mStore->bytes.constData() + start, length), mStore->utf8));
}

char* toString(const CatalogText& text) {
    return qstrdup(text.toString().toUtf8().constData());
}
