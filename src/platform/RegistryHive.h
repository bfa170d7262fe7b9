#pragma once
// The keys of a Wine registry store (the text of system.reg). One pass over the text finds every
// key and where its lines lie; a key's values are parsed from those lines the first time the key
// is asked for, and kept. Every step is linear in the text it looks at, however long a value or
// its continuation lines are.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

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
    Hive();
    // The keys of a store's bytes: UTF-8 text, or Latin-1 where they are not UTF-8. No keys
    // unless the text begins with the store's header.
    explicit Hive(const QByteArray& bytes);

    bool win64() const { return mWin64; }
    // Every listed key and every key above one (the root included).
    bool exists(const QString& path) const { return mKeys.contains(path); }
    // The values of the key at a normalised path (none for a key that is not listed).
    const ValueTable& values(const QString& path);

private:
    struct Key {
        qsizetype first = -1;  // where its lines begin, the first time it is listed; -1 for a
                               // key only above listed ones
        QList<qsizetype> more; // each later time it is listed, in file order
        std::optional<ValueTable> values;
    };

    void addKey(const QString& path, qsizetype firstLine);
    template <class Text> void index(const Text& text);
    template <class Text>
    void parseSection(const Text& text, qsizetype from, ValueTable& into) const;

    // The text: its bytes when they are all ASCII (every decoding reads them alike), else the
    // decoded text.
    QByteArray mBytes;
    QString mText;
    QHash<QString, Key> mKeys; // every key that exists, listed or above a listed one
    bool mWin64 = false;
    QString mLastKey; // the key listed last while indexing
};

} // namespace platform::registry
