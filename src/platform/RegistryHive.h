#pragma once
// The keys of a Wine registry store (the text of system.reg). One pass over the text finds every
// key and where its lines lie; a key's values are parsed from those lines the first time the key
// is asked for, and kept. Every step is linear in the text it looks at, however long a value or
// its continuation lines are.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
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
    // The keys of a store's decoded text; no keys unless it begins with the store's header.
    explicit Hive(QString text);

    bool win64() const { return mWin64; }
    // Every listed key and every key above one (the root included).
    bool exists(const QString& path) const { return mExisting.contains(path); }
    // The values of the key at a normalised path (none for a key that is not listed).
    const ValueTable& values(const QString& path);

private:
    using Lines = std::pair<qsizetype, qsizetype>; // [from, to) in mText, whole lines
    struct Key {
        QList<Lines> sections; // each time the key is listed, in file order
        std::optional<ValueTable> values;
    };

    void index();
    void markExisting(const QString& path);
    void parseSection(Lines lines, ValueTable& into) const;

    QString mText;
    QHash<QString, Key> mKeys;
    QSet<QString> mExisting;
    bool mWin64 = false;
};

} // namespace platform::registry
