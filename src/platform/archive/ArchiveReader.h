#pragma once
// An archive read as a pack: its entries one at a time, each checked before anything is written
// for it. libarchive reads and decompresses; it never writes. Every entry comes with the names to
// write it under (beneath the pack's folder), its kind, its size and permission bits, and for a
// link its target; an entry that must not be written is refused with its reason, and a damaged
// archive stops with libarchive's own. What an archive may expand to is bounded: past the
// bounds below, it is refused as an archive bomb, whatever its entries say of themselves.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <sys/types.h>

struct archive;

namespace platform::archive {

// The library's functions (ArchiveLibrary.h), loaded when first asked for.
struct ArchiveFunctions;
const ArchiveFunctions* archiveFunctions();

enum class ArchiveFormat { Zip, SevenZip, Tar, TarGz, TarXz, TarZst };

// The extensions an archive pack may have, in the order they are looked for beside the program.
const QStringList& archiveExtensions();
// The format an archive's name gives by its extension (letter case ignored), if any.
std::optional<ArchiveFormat> formatOfName(const QString& name);

// The bounds of what one archive may expand to: its files' bytes together never more than
// kMostExpanded, and past kFreeExpansion never more than kMostRatio times the archive's own size;
// no more than kMostEntries entries, whose names take no more than kMostNameBytes.
constexpr qint64 kMostExpanded = qint64(64) << 30;
constexpr qint64 kFreeExpansion = qint64(256) << 20;
constexpr qint64 kMostRatio = 1000;
constexpr qint64 kMostEntries = 1'000'000;
constexpr qint64 kMostNameBytes = qint64(64) << 20;

struct ArchiveEntry {
    enum class Kind { File, Folder, SymbolicLink, HardLink };
    QString name;      // as the archive gives it (for messages)
    QStringList names; // the folders' names and its own, beneath the pack's folder
    Kind kind = Kind::File;
    qint64 size = 0;         // the bytes of a file, as the archive says (-1: it does not say)
    mode_t mode = 0644;      // permission bits alone
    QString target;          // a link's text; for a hard link, the entry it shares its file with
    QStringList targetNames; // a hard link's target, as names beneath the pack's folder
    qint64 mtime = 0;        // its time of last change, in seconds since 1970 (0: not said)

    QString path() const { return names.join(u'/'); }
};

class ArchiveReader {
public:
    // Reads the archive open at `fd` (kept open by the caller, read from its start) in
    // `format`, which alone is accepted, through `library`: without it (the library could not
    // be loaded) the archive is one that cannot be read.
    ArchiveReader(int fd, ArchiveFormat format,
                  const ArchiveFunctions* library = archiveFunctions());
    // Reads an archive held in memory (`data` kept by the caller).
    ArchiveReader(const void* data, std::size_t size, ArchiveFormat format,
                  const ArchiveFunctions* library = archiveFunctions());
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    enum class Next {
        Entry,   // `entry` may be written as it says
        Refused, // `entry.name` must not be written, for reason(); the next entry may follow
        End,     // no more entries
        Damaged  // the archive cannot be read on, for reason(); nothing follows
    };
    Next next(ArchiveEntry& entry);

    enum class Block {
        Data,  // `size` bytes at `offset` of the file (what lies between blocks is a hole)
        End,   // the file is whole
        Failed // the file is damaged, larger than it says or past the bounds: reason()
    };
    // The next piece of the current file entry's data.
    Block readBlock(const char*& data, std::size_t& size, qint64& offset);

    const QString& reason() const { return mReason; }
    // The bytes of files read so far.
    qint64 expanded() const { return mExpanded; }
    // The bytes of the archive itself read so far, and its size.
    qint64 consumed() const;
    qint64 archiveSize() const { return mArchiveSize; }

private:
    void open(ArchiveFormat format);
    Next damaged();
    Next refuse(ArchiveEntry& entry, QString reason);
    // The entry's place among the others: refused when it names an item twice, or an item that
    // is a file in one entry and a folder in another.
    QString placeProblem(const ArchiveEntry& entry);
    QString boundProblem(qint64 expanded) const;

    const ArchiveFunctions* mLib = nullptr;
    ::archive* mArchive = nullptr;
    bool mOpen = false;
    bool mFailed = false;
    qint64 mArchiveSize = 0;
    QString mReason;
    qint64 mExpanded = 0;
    qint64 mEntries = 0;
    qint64 mNameBytes = 0;
    // The current file entry's declared size, and where its data ends so far.
    qint64 mEntrySize = -1;
    qint64 mEntryEnd = 0;
    bool mInFile = false;
    // Every name the entries gave so far: what it is.
    enum class Place : unsigned char { Folder, ImpliedFolder, File, Link };
    QHash<QString, Place> mPlaces;
};

} // namespace platform::archive
