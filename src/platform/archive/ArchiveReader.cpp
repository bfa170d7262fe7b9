/*
 * Reads an archive entry by entry through libarchive and decides which entries may be installed. A
 * constructor opens the archive, next() moves to an entry and checks it, and readBlock() hands out
 * the bytes of a file entry until it ends. Two kinds of failure are kept apart: a refused entry
 * leaves the reader usable for the following one, while damage or a passed limit sets mFailed and
 * ends the reading. Either way mReason holds the sentence for the user. The running totals and
 * mPlaces, the paths accepted so far, span the whole archive, so entries must be taken in order.
 */
#include "platform/archive/ArchiveReader.h"

#include "platform/archive/ArchiveLibrary.h"
#include "platform/archive/EntryNames.h"
#include "platform/shell/PartialFile.h"
#include "platform/shell/Walk.h"

#include <QFile>
#include <QStringDecoder>
#include <sys/stat.h>

namespace platform::archive {

namespace {

constexpr std::size_t kReadPiece = 256 * 1024; // bytes asked of the archive file at a time

struct FormatName {
    ArchiveFormat format;
    const char* extension;
};
constexpr FormatName kFormats[] = {
    {ArchiveFormat::Zip, ".zip"},      {ArchiveFormat::SevenZip, ".7z"},
    {ArchiveFormat::Tar, ".tar"},      {ArchiveFormat::TarGz, ".tar.gz"},
    {ArchiveFormat::TarXz, ".tar.xz"}, {ArchiveFormat::TarZst, ".tar.zst"}};

// Prefers the library's UTF-8 form and falls back on the raw bytes, which must then be UTF-8
// themselves. A missing name counts as invalid. The decoder is stateless, so a sequence cut off at
// the end is an error too.
QString decodeName(const char* utf8, const char* raw, bool& valid) {
    const char* bytes = utf8 ? utf8 : raw;
    valid = bytes != nullptr;
    if (!bytes)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(bytes));
    valid = !decoder.hasError();
    return text;
}

QString withoutFinalDot(QString text) {
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

} // namespace

const QStringList& archiveExtensions() {
    static const QStringList list = [] {
        QStringList l;
        for (const FormatName& f : kFormats)
            l.append(QLatin1String(f.extension));
        return l;
    }();
    return list;
}

std::optional<ArchiveFormat> formatOfName(const QString& name) {
    // ".tar.gz" before ".tar" would not matter (".tar" is not a suffix of it), but the longest
    // match is the one meant.
    std::optional<ArchiveFormat> found;
    qsizetype longest = 0;
    for (const FormatName& f : kFormats) {
        const QLatin1String ext(f.extension);
        // The name must be longer than the extension, so a file called just ".zip" is no archive.
        // "Pack.TAR.GZ" matches ".tar.gz" whatever its case.
        if (name.size() > ext.size() && name.endsWith(ext, Qt::CaseInsensitive) &&
            ext.size() > longest) {
            found = f.format;
            longest = ext.size();
        }
    }
    return found;
}

// The descriptor stays the caller's: it must remain open while the reader is used and is not
// closed here. If its size cannot be had, 0 is kept, which boundProblem() allows for.
ArchiveReader::ArchiveReader(int fd, ArchiveFormat format, const ArchiveFunctions* library)
    : mLib(library) {
    struct stat st {};
    mArchiveSize = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    open(format);
    if (mArchive && mLib->archive_read_open_fd(mArchive, fd, kReadPiece) == ARCHIVE_OK)
        mOpen = true;
    else
        damaged();
}

// The library reads straight from this memory without copying it, so the data must outlive the
// reader.
ArchiveReader::ArchiveReader(const void* data, std::size_t size, ArchiveFormat format,
                             const ArchiveFunctions* library)
    : mLib(library) {
    mArchiveSize = static_cast<qint64>(size);
    open(format);
    if (mArchive && mLib->archive_read_open_memory(mArchive, data, size) == ARCHIVE_OK)
        mOpen = true;
    else
        damaged();
}

ArchiveReader::~ArchiveReader() {
    if (mArchive)
        mLib->archive_read_free(mArchive);
}

// Only the format the name gives is read, with only its own compression: a ".zip" that holds a
// tar, or a ".tar" compressed, is damaged as far as the program is concerned.
void ArchiveReader::open(ArchiveFormat format) {
    if (!mLib)
        return; // no library to read it with: it cannot be read
    mArchive = mLib->archive_read_new();
    if (!mArchive)
        return;
    switch (format) {
    case ArchiveFormat::Zip:
        mLib->archive_read_support_format_zip(mArchive);
        break;
    case ArchiveFormat::SevenZip:
        mLib->archive_read_support_format_7zip(mArchive);
        break;
    case ArchiveFormat::TarGz:
        mLib->archive_read_support_filter_gzip(mArchive);
        mLib->archive_read_support_format_tar(mArchive);
        break;
    case ArchiveFormat::TarXz:
        mLib->archive_read_support_filter_xz(mArchive);
        mLib->archive_read_support_format_tar(mArchive);
        break;
    case ArchiveFormat::TarZst:
        mLib->archive_read_support_filter_zstd(mArchive);
        mLib->archive_read_support_format_tar(mArchive);
        break;
    case ArchiveFormat::Tar:
        mLib->archive_read_support_format_tar(mArchive);
        break;
    }
}

// Also called when there is no library or no archive handle, hence the general reason in place of
// the library's own. The final dot is taken off because the sentence brings one.
ArchiveReader::Next ArchiveReader::damaged() {
    mFailed = true;
    mInFile = false;
    const char* why = mArchive ? mLib->archive_error_string(mArchive) : nullptr;
    mReason = QStringLiteral("The archive cannot be read: %1.")
                  .arg(why ? withoutFinalDot(QString::fromUtf8(why))
                           : QStringLiteral("it is damaged or of another kind"));
    return Next::Damaged;
}

// Clearing the names leaves the caller no path to write to, while entry.name stays for the
// message. mFailed is left alone, so next() can go on.
ArchiveReader::Next ArchiveReader::refuse(ArchiveEntry& entry, QString reason) {
    mReason = std::move(reason);
    entry.names.clear();
    return Next::Refused;
}

// Judges a total of unpacked bytes, whether announced or really read. The ratio counts only above
// kFreeExpansion, so a small archive that packs very well passes. The divisor is at least 1, for
// an archive whose size is 0 or unknown.
QString ArchiveReader::boundProblem(qint64 expanded) const {
    if (expanded > kMostExpanded)
        return QStringLiteral("The archive expands to more than 64 GiB, the most the program "
                              "installs from one archive, so it is refused.");
    if (expanded > kFreeExpansion && expanded / std::max<qint64>(mArchiveSize, 1) >= kMostRatio)
        return QStringLiteral("The archive expands to more than 1,000 times its own size, as no "
                              "pack of levels does, so it is refused as an archive bomb.");
    return {};
}

// Checks an entry's path against those accepted before and records it if it fits. Nothing is
// inserted until the checks have passed, so a refused entry leaves no trace. After "a/b.txt", "a"
// is an implied folder; a later entry "a/" makes it a real one, and a second "a/" is a duplicate.
QString ArchiveReader::placeProblem(const ArchiveEntry& entry) {
    static const QString twice = QStringLiteral("The archive holds an item of this name twice.");
    static const QString fileAndFolder =
        QStringLiteral("It is a file in one entry and a folder in another.");
    QString path;
    // No folder above the entry may be a file or a link. Going through a link would put the entry
    // wherever that link points.
    for (qsizetype i = 0; i + 1 < entry.names.size(); ++i) {
        path += (i ? QStringLiteral("/") : QString()) + entry.names[i];
        const auto at = mPlaces.constFind(path);
        if (at != mPlaces.cend() && (*at == Place::File || *at == Place::Link))
            return fileAndFolder;
    }
    const QString own = entry.path();
    const bool folder = entry.kind == ArchiveEntry::Kind::Folder;
    const auto at = mPlaces.constFind(own);
    if (at != mPlaces.cend()) {
        if (*at == Place::ImpliedFolder && folder) {
            mPlaces[own] = Place::Folder;
            return {};
        }
        const bool wasFolder = *at == Place::Folder || *at == Place::ImpliedFolder;
        return wasFolder == folder ? twice : fileAndFolder;
    }
    path.clear();
    for (qsizetype i = 0; i + 1 < entry.names.size(); ++i) {
        path += (i ? QStringLiteral("/") : QString()) + entry.names[i];
        if (!mPlaces.contains(path))
            mPlaces.insert(path, Place::ImpliedFolder);
    }
    // A hard link is recorded as a file, so a later hard link may name it as its target.
    mPlaces.insert(own, folder                                           ? Place::Folder
                        : entry.kind == ArchiveEntry::Kind::SymbolicLink ? Place::Link
                                                                         : Place::File);
    return {};
}

// The checks run from the cheapest facts to the place in the tree, and only an entry that passes
// them all is returned as Entry. The loop goes round again only for the archive's own top folder.
ArchiveReader::Next ArchiveReader::next(ArchiveEntry& entry) {
    entry = ArchiveEntry{};
    mInFile = false;
    for (;;) {
        if (mFailed || !mOpen)
            return Next::Damaged;
        archive_entry* e = nullptr;
        const int r = mLib->archive_read_next_header(mArchive, &e);
        if (r == ARCHIVE_EOF)
            return Next::End;
        // A warning still comes with a usable entry, so only results worse than ARCHIVE_WARN end
        // the reading.
        if (r < ARCHIVE_WARN || !e)
            return damaged();
        // Counted before any other check, so refused and skipped entries use up the limit as well.
        if (++mEntries > kMostEntries) {
            mFailed = true;
            mReason = QStringLiteral("The archive holds more than 1,000,000 entries, the most "
                                     "the program installs from one archive, so it is refused.");
            return Next::Damaged;
        }
        bool valid = false;
        entry.name = decodeName(mLib->archive_entry_pathname_utf8(e),
                                mLib->archive_entry_pathname(e), valid);
        // Two bytes for each UTF-16 unit, the memory the decoded name takes. Names that turn out
        // to be invalid count too.
        mNameBytes = shell::addCapped(mNameBytes, entry.name.size() * 2);
        if (mNameBytes > kMostNameBytes) {
            mFailed = true;
            mReason = QStringLiteral("The names in the archive take more than 64 MiB, the most "
                                     "the program reads from one archive, so it is refused.");
            return Next::Damaged;
        }
        if (!valid)
            return refuse(entry, QStringLiteral("Its name is not valid UTF-8 text, so Windows "
                                                "cannot hold it."));
        QString why;
        entry.names = entryNames(entry.name, why);
        if (!why.isEmpty())
            return refuse(entry, why);
        const mode_t type = mLib->archive_entry_filetype(e);
        const char* hardlink = mLib->archive_entry_hardlink_utf8(e);
        if (!hardlink)
            hardlink = mLib->archive_entry_hardlink(e);
        // Every part is tested, not just the last, so a folder cannot bear such a name either.
        for (const QString& part : entry.names)
            if (shell::isPartialName(QFile::encodeName(part)))
                return refuse(entry, QStringLiteral("Its name \"%1\" is one the program keeps "
                                                    "for files it is writing.")
                                         .arg(part));
        if (entry.names.isEmpty()) {
            if (type == AE_IFDIR && !hardlink)
                continue; // the pack's folder itself
            return refuse(entry, QStringLiteral("Its name is empty."));
        }
        if (mLib->archive_entry_is_encrypted(e))
            return refuse(entry, QStringLiteral("It is encrypted, and the program installs no "
                                                "encrypted entries."));
        const mode_t mode = mLib->archive_entry_mode(e);
        entry.mode = mode & 0777;
        // Tested before the type, since a hard link may also report itself as a regular file. Its
        // target must already stand in mPlaces as a file: a link to a later entry, a folder or a
        // symbolic link is refused.
        if (hardlink) {
            entry.kind = ArchiveEntry::Kind::HardLink;
            entry.target = decodeName(hardlink, nullptr, valid);
            entry.targetNames = entryNames(entry.target, why);
            const auto at = mPlaces.constFind(entry.targetNames.join(u'/'));
            if (!valid || !why.isEmpty() || entry.targetNames.isEmpty() || at == mPlaces.cend() ||
                *at != Place::File)
                return refuse(entry, QStringLiteral("It is a hard link to \"%1\", which is not a "
                                                    "file of the archive before it.")
                                         .arg(entry.target));
        } else if (type == AE_IFREG) {
            entry.kind = ArchiveEntry::Kind::File;
        } else if (type == AE_IFDIR) {
            entry.kind = ArchiveEntry::Kind::Folder;
        } else if (type == AE_IFLNK) {
            entry.kind = ArchiveEntry::Kind::SymbolicLink;
            entry.target = decodeName(mLib->archive_entry_symlink_utf8(e),
                                      mLib->archive_entry_symlink(e), valid);
            // The target is judged from the folder that holds the link: for "a/b/link" the names
            // passed are "a" and "b".
            why = valid
                      ? linkTargetProblem(entry.names.mid(0, entry.names.size() - 1), entry.target)
                      : QStringLiteral("It is a symbolic link whose target is not valid text.");
            if (!why.isEmpty())
                return refuse(entry, why);
        } else {
            const char* what = type == AE_IFIFO                       ? "a named pipe"
                               : type == AE_IFSOCK                    ? "a socket"
                               : type == AE_IFCHR || type == AE_IFBLK ? "a device"
                                                                      : "of no kind it knows";
            return refuse(entry, QStringLiteral("It is %1, not a file, folder or link, so it "
                                                "is not installed.")
                                     .arg(QLatin1String(what)));
        }
        // Folders are let through because set-group-id on a folder only governs the group of new
        // files. The bit is not passed on anyway: entry.mode keeps the nine permission bits alone.
        if (entry.kind != ArchiveEntry::Kind::Folder && (mode & (S_ISUID | S_ISGID)))
            return refuse(entry, QStringLiteral("It has the set-user-id or set-group-id mode, "
                                                "which no level file needs, so it is not "
                                                "installed."));
        if (entry.kind == ArchiveEntry::Kind::File) {
            // -1 stands for a size the archive does not give, and readBlock() then has no
            // announced end to check against.
            entry.size = mLib->archive_entry_size_is_set(e) ? mLib->archive_entry_size(e) : -1;
            if (entry.size < -1)
                entry.size = -1;
            if (entry.size > 0) {
                // The announced size is tried against the limits before a byte is unpacked. The
                // sum is not stored; mExpanded grows in readBlock() by what is really read.
                why = boundProblem(shell::addCapped(mExpanded, entry.size));
                if (!why.isEmpty()) {
                    mFailed = true;
                    mReason = why;
                    return Next::Damaged;
                }
            }
        }
        // Last of the checks, because it records the path. An entry refused earlier, an encrypted
        // one for example, does not take the name from a later entry.
        why = placeProblem(entry);
        if (!why.isEmpty())
            return refuse(entry, why);
        entry.mtime = mLib->archive_entry_mtime_is_set(e) ? mLib->archive_entry_mtime(e) : 0;
        // Only a file opens the way for readBlock(); after a folder or a link it reports the end
        // at once.
        mInFile = entry.kind == ArchiveEntry::Kind::File;
        mEntrySize = entry.size;
        mEntryEnd = 0;
        return Next::Entry;
    }
}

// Filter -1 is the one nearest the archive file, so this counts compressed bytes read, not
// unpacked ones.
qint64 ArchiveReader::consumed() const {
    return mArchive && mOpen ? qint64(mLib->archive_filter_bytes(mArchive, -1)) : 0;
}

// Gives the next piece of the current file and its offset in it. The data belongs to the library
// and holds only until its next call, so the caller must use or copy it first.
ArchiveReader::Block ArchiveReader::readBlock(const char*& data, std::size_t& size,
                                              qint64& offset) {
    if (!mInFile)
        return Block::End;
    const void* buffer = nullptr;
    la_int64_t at = 0;
    const int r = mLib->archive_read_data_block(mArchive, &buffer, &size, &at);
    if (r == ARCHIVE_EOF) {
        mInFile = false;
        return Block::End;
    }
    // Stricter than for headers: even a warning counts as damage here, since the bytes may be
    // wrong.
    if (r != ARCHIVE_OK) {
        damaged();
        return Block::Failed;
    }
    qint64 end = 0;
    // The end is computed with an overflow check and held to the announced size. With 100 bytes
    // announced, a block of 8 at offset 96 ends at 104 and fails. mFailed stays unset, so the next
    // entry can still be read.
    if (at < 0 || __builtin_add_overflow(at, static_cast<qint64>(size), &end) ||
        (mEntrySize >= 0 && end > mEntrySize)) {
        mInFile = false;
        mReason = QStringLiteral("It holds more bytes than the archive says it has (%1).")
                      .arg(mEntrySize);
        return Block::Failed;
    }
    mExpanded = shell::addCapped(mExpanded, static_cast<qint64>(size));
    // Checked again on real bytes, since an announced size may be absent. This failure ends the
    // whole archive, not just the entry.
    if (QString why = boundProblem(mExpanded); !why.isEmpty()) {
        mFailed = true;
        mInFile = false;
        mReason = why;
        return Block::Failed;
    }
    // Taken from the offset rather than summed from sizes, because blocks of a sparse file can
    // leave gaps between them.
    mEntryEnd = std::max(mEntryEnd, end);
    data = static_cast<const char*>(buffer);
    offset = at;
    return Block::Data;
}

} // namespace platform::archive
