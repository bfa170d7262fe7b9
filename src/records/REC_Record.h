#pragma once
// What the program installed for one entry, and the index of every entry it installed into one
// levels folder, as the text the state folder holds. Both are read as untrusted input: a record
// that breaks any rule (a line or a file past its bound, a path climbing out of the entry's
// folder, a NUL, another entry's or another levels folder's name, a missing end) is refused as a
// whole with one reason, never read in part.
//
// The text is one item per line, fields split by a blank. Names are bytes as the file system has
// them, with every byte below 0x21, 0x7f and '%' written as %XX, so that no name holds a blank or
// a line end.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The bounds of what is read: the longest line and the largest files.
constexpr qsizetype kRecordLongestLine = 128 * 1024;
constexpr qsizetype kRecordLargestList = 64 * 1024 * 1024;
constexpr qsizetype kRecordLargestIndex = 16 * 1024 * 1024;
constexpr qsizetype kRecordLargestJournal = 16 * 1024 * 1024;

enum class REC_Kind : char { Folder = 'd', File = 'f', Link = 'l' };

// One item beneath the entry's folder: its path ("/" between names), kind, size in bytes (a
// link's: the length of its target) and modification time in nanoseconds.
struct REC_Item {
    QByteArray path;
    REC_Kind kind = REC_Kind::File;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    bool operator==(const REC_Item&) const = default;
};

struct REC_Record {
    QString package; // the entry's Package
    QString levels;  // the levels folder, as a native path
    bool complete = false;
    qint64 installedAt = 0;      // seconds since 1970, when the install completed
    QByteArray partial;          // the partial folder a first install fills, while it is under way
    std::vector<REC_Item> items; // in the order of a walk: a folder before what it holds
    bool operator==(const REC_Record&) const = default;
};

struct REC_IndexEntry {
    QString package;
    bool complete = false;
    bool operator==(const REC_IndexEntry&) const = default;
};

struct REC_Index {
    QString levels;
    std::vector<REC_IndexEntry> entries;
    bool operator==(const REC_Index&) const = default;
};

// The outcome of a read: the value, or the reason it was refused.
template <class T> struct REC_Read {
    std::optional<T> value;
    QString problem;
};

QByteArray REC_WriteRecord(const REC_Record& record);
// `package` and `levels` are what the caller asked for: a record of another entry or another
// levels folder is refused.
REC_Read<REC_Record> REC_ParseRecord(const QByteArray& text, const QString& package,
                                     const QString& levels);

QByteArray REC_WriteIndex(const REC_Index& index);
REC_Read<REC_Index> REC_ParseIndex(const QByteArray& text, const QString& levels);

// The journal of a click's changes to the index, appended a line at a time while the click runs
// and folded into the index when it ends: its first lines name it and its levels folder, each
// further line one entry's new state. "installed" and "incomplete" say what the entry's list says
// too; "started" marks an operation begun on the entry (incomplete), with the partial folder its
// first copy fills (none when the line names none), whatever its list says. A journal is read
// whole or refused whole, as the index is; a last line without its line end is refused too.
struct REC_JournalLine {
    enum class Change : char { Installed, Incomplete, Started, Removed };
    Change change = Change::Installed;
    QString package;
    QByteArray partial; // started: the partial folder, if any
    bool operator==(const REC_JournalLine&) const = default;
};
QByteArray REC_WriteJournalHead(const QString& levels);
QByteArray REC_WriteJournalLine(const REC_JournalLine& line);
REC_Read<std::vector<REC_JournalLine>> REC_ParseJournal(const QByteArray& text,
                                                        const QString& levels);

// Whether `path` may name an item beneath an entry's folder: names joined by "/", none of them
// empty, "." or "..", no NUL.
bool REC_PathIsBeneath(const QByteArray& path);
