#pragma once
// Where a pack's files come from: its folder beside the program, or, where there is no folder of
// the Package's name, an archive of that name (Pack1.zip, Pack1.7z, Pack1.tar, Pack1.tar.gz,
// Pack1.tar.xz, Pack1.tar.zst; a folder wins). Both are read the same way, an item at a time
// with a file's bytes, from the program folder held since the entry was resolved: whoever needs
// a pack's contents (the checks, the install's comparison with what is installed) reads them
// through this, never by a path of its own.

#include "platform/archive/ArchiveReader.h"
#include "platform/shell/BoundFolder.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform::archive {

struct PackItem {
    enum class Kind { File, Folder, SymbolicLink, Refused };
    QString name;      // as the pack gives it, for messages ("/" between names)
    QStringList names; // beneath the pack's folder
    Kind kind = Kind::File;
    qint64 size = 0;    // a file's bytes (-1 when an archive does not say)
    mode_t mode = 0644; // permission bits alone
    QString target;     // a link's text
    QString refusal;    // why a refused item is not installed
};

// A file's bytes, a piece at a time.
class PackData {
public:
    virtual ~PackData() = default;
    // The next piece at its offset in the file (what lies between pieces is a hole); false at
    // the end of the file, or with `why` said when it cannot be read on.
    virtual bool read(const char*& data, std::size_t& size, qint64& offset, QString& why) = 0;
};

class PackSource {
public:
    virtual ~PackSource() = default;
    // "folder" or the archive's file name, for messages.
    virtual QString describe() const = 0;
    // Each item of the pack in order, a folder before what it holds; `visit` gets a file's
    // bytes through `data` (null for any other item) and returns false to stop. False with
    // `why` said when the pack cannot be read to its end (a damaged archive: what was visited
    // stays visited). A hard link in an archive comes as a file with the bytes of its target.
    using Visitor = std::function<bool(const PackItem& item, PackData* data)>;
    virtual bool forEach(const Visitor& visit, QString& why) = 0;
};

// The archive that stands for the pack `package` in the open folder `programDir`, when no
// folder of that name is there: its name in that folder (matched without regard to letter case)
// and format, or an empty name. `package` is a single name.
QByteArray findPackArchive(int programDir, const QString& package, ArchiveFormat& format);

// The archive that stands for the pack `package` (one or more names, "\" or "/" between them)
// beneath the held program folder when no folder of that name is there: its names as they stand
// on disk, "\" between them ("Sub\Pack1.zip"), or an empty text.
QString packArchivePath(const BoundFolder& programFolder, const QString& package);

// The pack `package` (one or more names, "\" or "/" between them) beneath the held program
// folder: its folder, else its archive; null with `why` said when there is neither.
std::unique_ptr<PackSource> openPackSource(const BoundFolder& programFolder, const QString& package,
                                           QString& why);

// The archive open at `fd` (taken over) as a pack.
std::unique_ptr<PackSource> archivePackSource(int fd, ArchiveFormat format, QString name);

} // namespace platform::archive
