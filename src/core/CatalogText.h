#pragma once
// The text of one catalog field. A field read from the catalog file is a place in the file's
// bytes, which the program keeps in its own memory for as long as any field refers to them; it is
// decoded each time it is read, so the catalog costs the file's bytes and sixteen bytes per field
// instead of one string per field. A field set from a string holds that string. Either way it
// reads as exactly the QString an eager read would give, and it behaves as a value: copies share
// the bytes, and changing one copy never shows in another.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <limits>
#include <utility>

namespace catalogtext {
// What fields refer to: a catalog file's bytes, or one field's own string. Counted without
// atomics: the records live on the program's one thread.
struct Store {
    int refs = 1;
    bool own = false; // `text` is the field's own string; else `bytes` are a catalog file's
    bool utf8 = false;
    QByteArray bytes;
    QString text;
};
} // namespace catalogtext

class CatalogText {
public:
    CatalogText() = default;
    CatalogText(const QString& text);
    CatalogText(QString&& text);

    CatalogText(const CatalogText& other)
        : mStore(other.mStore), mStart(other.mStart), mLength(other.mLength) {
        if (mStore)
            ++mStore->refs;
    }
    CatalogText(CatalogText&& other) noexcept
        : mStore(std::exchange(other.mStore, nullptr)), mStart(other.mStart),
          mLength(other.mLength) {}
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
        if (mStore && --mStore->refs == 0)
            delete mStore;
    }
    void swap(CatalogText& other) noexcept {
        std::swap(mStore, other.mStore);
        std::swap(mStart, other.mStart);
        std::swap(mLength, other.mLength);
    }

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
    QString& ownText();

    catalogtext::Store* mStore = nullptr; // nullptr: the empty text
    uint32_t mStart = 0;
    uint32_t mLength = 0;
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
            delete mStore;
    }

    // The text of `length` bytes from `start`.
    CatalogText piece(qsizetype start, qsizetype length) const {
        if (length <= 0 || !mStore)
            return {};
        // A place beyond 32 bits cannot be kept in a field: that text is decoded at once instead.
        constexpr qsizetype kMost = std::numeric_limits<uint32_t>::max();
        if (start > kMost || length > kMost)
            return decodedPiece(start, length);
        CatalogText text;
        text.mStore = mStore;
        ++mStore->refs;
        text.mStart = static_cast<uint32_t>(start);
        text.mLength = static_cast<uint32_t>(length);
        return text;
    }

private:
    CatalogText decodedPiece(qsizetype start, qsizetype length) const;

    catalogtext::Store* mStore = nullptr;
};

// The text as a test failure shows it.
char* toString(const CatalogText& text);
