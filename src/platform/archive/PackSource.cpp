/*
 * Finds a pack as a folder or an archive and feeds its items one by one to a visitor.
 * openPackSource tries the folder first and falls back to findPackArchive, and the two sources
 * then offer the same forEach. Each file's bytes are pulled by the visitor through a PackData that
 * lives only for that one visit. Folders are reached from an open folder descriptor by single
 * names, not by a full path, and links are reported rather than followed. A visitor that stops
 * early makes forEach return true; false is kept for a pack that could not be read.
 */
#include "platform/archive/PackSource.h"

#include "platform/shell/NameIndex.h"
#include "platform/shell/Walk.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace platform::archive {

namespace {

using shell::UniqueFd;

// Passes on the blocks of the reader's current entry. It borrows the reader, so it must not be
// used once the reader has moved to the next entry.
class ArchiveData : public PackData {
public:
    explicit ArchiveData(ArchiveReader& reader) : mReader(reader) {}
    bool read(const char*& data, std::size_t& size, qint64& offset, QString& why) override {
        switch (mReader.readBlock(data, size, offset)) {
        case ArchiveReader::Block::Data:
            return true;
        case ArchiveReader::Block::End:
            return false;
        case ArchiveReader::Block::Failed:
            break;
        }
        // The end of the file and a failure both return false; only `why` tells them apart, so a
        // caller should pass it in empty.
        why = mReader.reason();
        return false;
    }

private:
    ArchiveReader& mReader;
};

// A file of an archive read again for a hard link to it, from the file the link shares.
class ArchivePack : public PackSource {
public:
    ArchivePack(int fd, ArchiveFormat format, QString name)
        : mFd(fd), mFormat(format), mName(std::move(name)) {}
    QString describe() const override { return mName; }

    bool forEach(const Visitor& visit, QString& why) override {
        // The reader expects the descriptor at the start, and an earlier pass leaves it elsewhere.
        // Rewinding here lets forEach run more than once on the same pack.
        if (::lseek(mFd.get(), 0, SEEK_SET) != 0) {
            why = QStringLiteral("The archive cannot be read: %1.")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        ArchiveReader reader(mFd.get(), mFormat);
        ArchiveEntry entry;
        for (;;) {
            const ArchiveReader::Next n = reader.next(entry);
            if (n == ArchiveReader::Next::End)
                return true;
            if (n == ArchiveReader::Next::Damaged) {
                why = reader.reason();
                return false;
            }
            // Built anew for each entry, so a refusal or target from the one before cannot carry
            // over.
            PackItem item;
            item.name = entry.name;
            item.names = entry.names;
            item.mode = entry.mode;
            item.size = entry.size;
            item.target = entry.target;
            bool go = true;
            if (n == ArchiveReader::Next::Refused) {
                // A refused entry is still shown to the visitor, with its reason, and the loop
                // goes on to the entries after it unless the visitor stops.
                item.kind = PackItem::Kind::Refused;
                item.refusal = reader.reason();
                go = visit(item, nullptr);
            } else if (entry.kind == ArchiveEntry::Kind::HardLink) {
                // The bytes of the file it shares, read again from an archive of its own.
                item.kind = PackItem::Kind::File;
                // visitHardLink returns false both when the visitor stops and when the second
                // reading fails. A filled `why` marks the failure, so it has to be empty when
                // forEach is called.
                go = visitHardLink(entry, item, visit, why);
                if (!why.isEmpty())
                    return false;
            } else if (entry.kind == ArchiveEntry::Kind::File) {
                ArchiveData data(reader);
                go = visit(item, &data);
            } else {
                item.kind = entry.kind == ArchiveEntry::Kind::Folder ? PackItem::Kind::Folder
                                                                     : PackItem::Kind::SymbolicLink;
                go = visit(item, nullptr);
            }
            if (!go)
                return true;
        }
    }

private:
    // Reads the archive from its start with a second reader until it meets the file the link
    // names, so the outer reader keeps its place. Each hard link costs such a pass, up to its
    // target's entry.
    bool visitHardLink(const ArchiveEntry& link, PackItem& item, const Visitor& visit,
                       QString& why) {
        // A descriptor of its own (a duplicate would share the offset of the one being read).
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(mFd.get());
        UniqueFd again(::open(self.constData(), O_RDONLY | O_CLOEXEC));
        struct stat a {};
        struct stat b {};
        // The reopened descriptor must have the same device and inode as the held one, or the
        // bytes could come from another file.
        if (!again.valid() || ::fstat(again.get(), &a) != 0 || ::fstat(mFd.get(), &b) != 0 ||
            a.st_dev != b.st_dev || a.st_ino != b.st_ino) {
            why = QStringLiteral("The archive cannot be read again for the hard link \"%1\".")
                      .arg(link.name);
            return false;
        }
        ArchiveReader reader(again.get(), mFormat);
        ArchiveEntry entry;
        for (;;) {
            const ArchiveReader::Next n = reader.next(entry);
            if (n == ArchiveReader::Next::End || n == ArchiveReader::Next::Damaged)
                break;
            // Names are compared as split lists, so differences in separators do not matter. The
            // target must be a plain file entry; if none matches before the end or damage, the
            // link fails and ends the whole pass.
            if (n == ArchiveReader::Next::Entry && entry.kind == ArchiveEntry::Kind::File &&
                entry.names == link.targetNames) {
                // The size comes from the file's own entry, replacing what the hard link's entry
                // said.
                item.size = entry.size;
                ArchiveData data(reader);
                return visit(item, &data);
            }
        }
        why = QStringLiteral("The archive cannot be read again for the hard link \"%1\".")
                  .arg(link.name);
        return false;
    }

    UniqueFd mFd;
    ArchiveFormat mFormat;
    QString mName;
};

// Reads an opened file in pieces of up to 1 MiB and owns its descriptor. The returned pointer
// leads into mBuffer, so the next read overwrites the piece before.
class FileData : public PackData {
public:
    explicit FileData(int fd) : mFd(fd), mBuffer(1 << 20) {}
    bool read(const char*& data, std::size_t& size, qint64& offset, QString& why) override {
        ssize_t n = 0;
        // A signal can interrupt a read before any byte arrives; that is tried again rather than
        // reported as a failure.
        do
            n = ::read(mFd.get(), mBuffer.data(), mBuffer.size());
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            why = QStringLiteral("Cannot read from the source file or disk.");
            return false;
        }
        if (n == 0)
            return false;
        data = mBuffer.data();
        size = static_cast<std::size_t>(n);
        // The offset is where this piece begins, so it is taken before mOffset advances: a first
        // piece of 1,048,576 bytes is at 0 and the next at 1,048,576.
        offset = mOffset;
        mOffset += n;
        return true;
    }

private:
    UniqueFd mFd;
    std::vector<char> mBuffer;
    qint64 mOffset = 0;
};

// A pack's folder, walked one folder at a time (no recursion, a bounded number of folders open),
// never through a link.
class FolderPack : public PackSource {
public:
    FolderPack(BoundFolder folder, QString name) : mFolder(std::move(folder)), mName(name) {}
    QString describe() const override { return mName; }

    bool forEach(const Visitor& visit, QString& why) override {
        // `chain`, `levels` and `names` move together. The pack's own folder has a level but no
        // name, so inside a/b there are three levels and two names.
        shell::FolderChain chain(mFolder.fd(), mFolder.native());
        std::vector<shell::WalkLevel> levels;
        QStringList names;
        int error = 0;
        levels.push_back({shell::listFolder(mFolder.fd(), error)});
        if (error != 0) {
            why = QStringLiteral("Cannot read from the source file or disk.");
            return false;
        }
        while (!levels.empty()) {
            shell::WalkLevel& level = levels.back();
            if (level.next == level.names.size()) {
                levels.pop_back();
                // The last level popped is the pack's own folder, which was never entered through
                // the chain, so there is nothing to leave.
                if (!levels.empty()) {
                    chain.leave();
                    names.removeLast();
                }
                continue;
            }
            // Taken by copy and with `next` advanced at once, so the walk resumes after this entry
            // when it returns from a subfolder. `level` itself must not be used after the
            // push_back below, which may move the levels.
            const shell::FolderEntry e = level.names[level.next++];
            const int dir = chain.current();
            if (dir < 0) {
                why = shell::replacedReason();
                return false;
            }
            PackItem item;
            item.names = names;
            item.names.append(QFile::decodeName(e.name));
            item.name = item.names.join(u'/');
            struct stat st {};
            if (::fstatat(dir, e.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                why = QStringLiteral("Cannot read from the source file or disk.");
                return false;
            }
            // Keeps the nine permission bits and drops the set-user-ID, set-group-ID and sticky
            // bits.
            item.mode = st.st_mode & 0777;
            bool go = true;
            if (S_ISDIR(st.st_mode)) {
                item.kind = PackItem::Kind::Folder;
                // The folder is visited before its contents are listed, which gives the visitor
                // each parent ahead of its children.
                go = visit(item, nullptr);
                // Opened and listed before the chain is entered, so a failure returns without the
                // three stacks being out of step.
                UniqueFd sub(shell::openFolderAt(dir, e.name.constData()));
                if (!sub.valid()) {
                    why = QStringLiteral("Cannot read from the source file or disk.");
                    return false;
                }
                if (chain.pathLengthOf(e.name) > shell::kLongestPath) {
                    why = shell::tooDeepReason();
                    return false;
                }
                std::vector<shell::FolderEntry> inner = shell::listFolder(sub.get(), error);
                if (error != 0) {
                    why = QStringLiteral("Cannot read from the source file or disk.");
                    return false;
                }
                chain.enter(std::move(sub), e.name);
                names.append(item.names.last());
                levels.push_back({std::move(inner)});
            } else if (S_ISLNK(st.st_mode)) {
                item.kind = PackItem::Kind::SymbolicLink;
                QByteArray text(4096, '\0');
                const ssize_t n = ::readlinkat(dir, e.name.constData(), text.data(),
                                               static_cast<std::size_t>(text.size()));
                // readlinkat adds no ending zero, so the text is cut to the count it returns; a
                // result of -1 is raised to 0 and leaves an empty target.
                text.truncate(std::max<ssize_t>(n, 0));
                item.target = QFile::decodeName(text);
                go = visit(item, nullptr);
            } else if (S_ISREG(st.st_mode)) {
                item.kind = PackItem::Kind::File;
                item.size = st.st_size;
                // The entry may have changed since fstatat. O_NOFOLLOW makes the open fail on a
                // link put in its place, and O_NONBLOCK keeps a FIFO from holding up the walk.
                const int fd = ::openat(dir, e.name.constData(),
                                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) {
                    why = QStringLiteral("Cannot read from the source file or disk.");
                    return false;
                }
                FileData data(fd);
                go = visit(item, &data);
            } else {
                // Sockets, FIFOs and devices are reported without being opened, and the walk
                // continues.
                item.kind = PackItem::Kind::Refused;
                item.refusal = QStringLiteral("It is not a file, folder or link.");
                go = visit(item, nullptr);
            }
            if (!go)
                return true;
        }
        return true;
    }

private:
    BoundFolder mFolder;
    QString mName;
};

} // namespace

// The first extension with a regular file wins, so the order of archiveExtensions decides between
// Pack1.zip and Pack1.7z. A link or folder with a matching name is passed over. `format` is set
// only when a name is returned.
QByteArray findPackArchive(int programDir, const QString& package, ArchiveFormat& format) {
    for (const QString& ext : archiveExtensions()) {
        const QByteArray name = shell::matchName(programDir, QFile::encodeName(package + ext));
        struct stat st {};
        if (::fstatat(programDir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        if (const auto f = formatOfName(QFile::decodeName(name))) {
            format = *f;
            return name;
        }
    }
    return {};
}

QString packArchivePath(const BoundFolder& programFolder, const QString& package) {
    QString text = package;
    text.replace(u'\\', u'/');
    const QStringList names = text.split(u'/', Qt::SkipEmptyParts);
    if (!programFolder.valid() || names.isEmpty())
        return {};
    // A duplicate, because `current` closes each folder as it steps down and the program folder's
    // own descriptor must stay open for its holder.
    UniqueFd current(::fcntl(programFolder.fd(), F_DUPFD_CLOEXEC, 0));
    QStringList found;
    // Stops before the last name, which is the pack itself; the names above it are opened one by
    // one and recorded as matched on disk.
    for (qsizetype k = 0; k + 1 < names.size() && current.valid(); ++k) {
        if (names[k] == u"." || names[k] == u"..")
            return {};
        const QByteArray name = shell::matchName(current.get(), QFile::encodeName(names[k]));
        current.reset(shell::openFolderAt(current.get(), name.constData()));
        found << QFile::decodeName(name);
    }
    if (!current.valid())
        return {};
    struct stat st {};
    const QByteArray folder = shell::matchName(current.get(), QFile::encodeName(names.last()));
    // Only something other than a regular file ends the search here; a plain file with the bare
    // name does not hide the archive beside it.
    if (::fstatat(current.get(), folder.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(st.st_mode))
        return {}; // a folder (or whatever else stands there) wins
    ArchiveFormat format{};
    const QByteArray archive = findPackArchive(current.get(), names.last(), format);
    if (archive.isEmpty())
        return {};
    found << QFile::decodeName(archive);
    return found.join(u'\\');
}

// The source closes `fd` when it is destroyed, so the caller must not close it.
std::unique_ptr<PackSource> archivePackSource(int fd, ArchiveFormat format, QString name) {
    return std::make_unique<ArchivePack>(fd, format, std::move(name));
}

std::unique_ptr<PackSource> openPackSource(const BoundFolder& programFolder, const QString& package,
                                           QString& why) {
    BoundFolder folder = bindBeneath(programFolder, package, false);
    if (folder.valid())
        return std::make_unique<FolderPack>(std::move(folder), QStringLiteral("folder"));
    // The archive lies where the folder would: beside the folders above it.
    QString names = package;
    names.replace(u'\\', u'/');
    const qsizetype slash = names.lastIndexOf(u'/');
    // For "Sub\Pack1" the parent is Sub and the name sought is Pack1. Without a slash the program
    // folder itself is the parent, and mid(0) below takes the whole text.
    BoundFolder parent =
        slash < 0 ? programFolder : bindBeneath(programFolder, names.left(slash), false);
    ArchiveFormat format{};
    const QString last = names.mid(slash + 1);
    const QByteArray name =
        parent.valid() ? findPackArchive(parent.fd(), last, format) : QByteArray();
    if (name.isEmpty()) {
        why = QStringLiteral("Its folder \"%1\" is not there beside the program, nor an archive "
                             "of that name, so there is nothing to install.")
                  .arg(programFolder.native() + u'/' + names);
        return nullptr;
    }
    const int fd =
        ::openat(parent.fd(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // The type is checked again on the open descriptor, since the name could have come to mean
    // something else after findPackArchive looked at it.
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Nothing owns the raw descriptor until archivePackSource takes it, so this path has to
        // close it by hand.
        if (fd >= 0)
            ::close(fd);
        why = QStringLiteral("Cannot read from the source file or disk.");
        return nullptr;
    }
    return archivePackSource(fd, format, QFile::decodeName(name));
}

} // namespace platform::archive
