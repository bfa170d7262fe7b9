/*
 * Unpacks one archive into one folder, entry by entry, in the order the reader gives them. The run
 * opens the archive and the target folder, then writeAll hands each entry to writeEntry, which
 * finds the parent folder and makes a folder, file or link in it. When the target does not exist
 * yet, everything goes into a partial folder that is renamed into place at the end (mFresh); an
 * existing target is filled in place, where names can collide. Folders are reached through
 * descriptors: mTop is borrowed from a local of run, and mParent keeps the last entry's parent
 * open, so mTop must be set before writeAll and mParent dropped whenever mTop changes.
 */
#include "platform/shell/Extract.h"

#include "platform/archive/ArchiveReader.h"
#include "platform/shell/Copy.h"
#include "platform/shell/FileOperationScope.h"
#include "platform/shell/FreeSpace.h"
#include "platform/shell/PartialFile.h"

#include <QFile>
#include <QLocale>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform::shell {

using archive::ArchiveEntry;
using archive::ArchiveReader;

namespace {

QString refusedEntry(const QString& name, const QString& reason) {
    return QStringLiteral("Its entry \"%1\" is refused, and nothing of it is installed. %2")
        .arg(name, reason);
}

} // namespace

int32_t Extract::run(const QStringList& from, const QStringList& to) {
    if (from.size() != 1 || to.size() != 1)
        return fail(SHERR_INVALID_PARAMETER, from.value(0),
                    QStringLiteral("An archive is installed into one folder."));
    int32_t error = 0;
    if (refusedText(from[0], false, error) || refusedText(to[0], false, error))
        return error;
    if (!locate(from[0], Access::Read, false, mArchive, error))
        return error;
    // The kind is taken from the name alone. writeAll asks for it again and uses the result
    // unchecked, which relies on this test having passed for the same name.
    const auto format = archive::formatOfName(QFile::decodeName(mArchive.name));
    if (!format)
        return fail(SHERR_INVALID_PARAMETER, from[0],
                    QStringLiteral("It is not an archive of a kind the program reads (.zip, .7z, "
                                   ".tar, .tar.gz, .tar.xz or .tar.zst)."));
    // Opened without following a link and without waiting, and read only if it is a file.
    UniqueFd in(::openat(mArchive.dir, mArchive.name.constData(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in.valid() || ::fstat(in.get(), &mArchiveStat) != 0)
        return errno == ELOOP ? refuse(SHERR_ACCESS_DENIED, mArchive.path(), linkRefusal())
                              : fail(SHERR_ACCESS_DENIED, mArchive.path(), cannotRead());
    if (!S_ISREG(mArchiveStat.st_mode))
        return refuse(SHERR_ACCESS_DENIED, mArchive.path(), notRegular(mArchiveStat));

    // A first lookup only to learn whether the folder exists: on ENOENT the user is asked, and a
    // refusal returns before the lookup whose result is used and before any mkdirat below.
    Item probe;
    QString refusal;
    if (mGate.locate(to[0], Access::Write, false, probe, refusal) == ENOENT &&
        !mReport.confirmMakeDir(to[0], error))
        return error;
    Item dest;
    if (!locate(to[0], Access::Write, true, dest, error))
        return error;
    UniqueFd top(openFolderAt(dest.dir, dest.name.constData()));
    QByteArray partial;
    if (!top.valid() && errno == ENOENT) {
        // A first install: filled under a partial name beside its place, locked, renamed into
        // place whole. What killed installs left there goes first: the program's own install
        // removes only its entry's partial folder, the one its record names, and fills the one
        // its record holds; any other clears the folder of the partials nobody holds.
        const auto remove = [&](int dir, const QByteArray& name) {
            removeTree(Item{dir, name, dest.folder}, true);
        };
        const FileOperationScope* scope = mGate.scope();
        const EntryInstall* own =
            scope && scope->entryInstall().set ? &scope->entryInstall() : nullptr;
        // The name the record holds is taken only if it has the form of a partial name and nothing
        // stands under it. Otherwise partial stays empty and a free name is picked below, so an
        // existing folder is never filled as if it were new.
        if (own) {
            if (!own->ownPartial.isEmpty())
                removeUnheldPartialFolder(dest.dir, own->ownPartial, remove);
            struct stat st {};
            if (!own->freshPartial.isEmpty() && isPartialName(own->freshPartial) &&
                ::fstatat(dest.dir, own->freshPartial.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
                errno == ENOENT)
                partial = own->freshPartial;
        } else {
            removeStalePartials(dest.dir, remove);
        }
        if (partial.isEmpty())
            partial = freePartialName(dest.dir);
        if (!partial.isEmpty() && ::mkdirat(dest.dir, partial.constData(), 0777) == 0)
            top.reset(openFolderAt(dest.dir, partial.constData()));
        if (!top.valid())
            return fail(SHERR_ACCESS_DENIED, dest.path(),
                        QStringLiteral("The folder could not be created. ") + reasonFor(EACCES));
        ::flock(top.get(), LOCK_EX | LOCK_NB);
        // The lock belongs to the open descriptor in top, not to the name, so it lasts through the
        // rename and until top is closed or reset.
        mFresh = true;
    } else if (!top.valid()) {
        const int e = errno;
        return fail(e == ELOOP ? SHERR_ACCESS_DENIED : codeFor(e), dest.path(),
                    e == ELOOP ? linkRefusal() : reasonFor(e));
    }
    mTop = top.get();
    mTopPath = dest.path();
    // Progress is counted in bytes of the archive, not of the unpacked files: the total is the
    // archive's size and mDone follows what the reader has consumed.
    mTotal = mArchiveStat.st_size;
    mReport.beginProgress();
    int32_t r = writeAll(in.get());
    // The cached parent must not outlive the pass. A second pass would otherwise find the same
    // names in the cache and write into a folder of the partial tree that has been removed.
    mParent.reset();
    if (!mFresh)
        return r == 0 && tick(QString(), true) ? 0 : r;
    if (r == 0 && !mReport.cancelled()) {
        // A plain rename would silently replace an empty folder that had appeared under the name;
        // this one reports EEXIST, and the archive is then written into that folder instead.
        const int e =
            renameNoReplace(dest.dir, partial.constData(), dest.dir, dest.name.constData());
        if (e == 0)
            return 0; // whole and in place: a cancel now comes too late to take anything back
        // A folder was made under the name meanwhile: the archive goes into it, file by file.
        removeTree(dest.named(partial), true);
        if (e != EEXIST && e != ENOTEMPTY)
            return fail(codeFor(e), dest.path(), reasonFor(e));
        top.reset(openFolderAt(dest.dir, dest.name.constData()));
        if (!top.valid())
            return fail(codeFor(errno), dest.path(), reasonFor(errno));
        // From here names can already be taken, so the second pass resolves collisions, sweeps old
        // partials and puts links in place by renaming, none of which a fresh folder needs.
        mFresh = false;
        mTop = top.get();
        mParentNames.clear();
        r = writeAll(in.get());
        mParent.reset();
        return r;
    }
    // Nothing of a first install that did not complete is left.
    removeTree(dest.named(partial), true);
    // After a cancel r may still be 0; Engine::runHere then turns it into SHERR_CANCELLED.
    return r;
}

// Reads the archive from its start on each call, because run may need a second pass over the same
// descriptor. Stops at the first entry that fails, is refused or is cancelled, and leaves any
// cleaning up to run.
int32_t Extract::writeAll(int archive) {
    if (::lseek(archive, 0, SEEK_SET) != 0)
        return fail(SHERR_ACCESS_DENIED, mArchive.path(), cannotRead());
    ArchiveReader reader(archive, *archive::formatOfName(QFile::decodeName(mArchive.name)));
    ArchiveEntry entry;
    for (;;) {
        const ArchiveReader::Next n = reader.next(entry);
        mDone = reader.consumed();
        switch (n) {
        case ArchiveReader::Next::End:
            return 0;
        case ArchiveReader::Next::Damaged:
            return fail(SHERR_GENERAL, mArchive.path(), reader.reason());
        case ArchiveReader::Next::Refused:
            return refuse(SHERR_ACCESS_DENIED, mArchive.path(),
                          refusedEntry(entry.name, reader.reason()));
        case ArchiveReader::Next::Entry:
            break;
        }
        if (!tick(mTopPath + u'/' + entry.path()))
            return SHERR_CANCELLED;
        if (const int32_t r = writeEntry(reader, entry))
            return r;
    }
}

// The path shown for an entry's folder: all its names but the last. With names a, b, c.txt it
// gives the top path followed by /a/b; with a single name, the top path itself.
QString Extract::folderText(const QStringList& names) const {
    QString text = mTopPath;
    for (qsizetype i = 0; i + 1 < names.size(); ++i)
        text += u'/' + names[i];
    return text;
}

// Walks down from mTop one name at a time, leaving out the last, and opens each folder without
// following a link. With create, missing folders are made; EEXIST from mkdirat means another
// process was quicker, and the second open decides whether what stands there will do. The result
// is owned by out, which is left untouched on failure.
int Extract::openParent(const QStringList& names, bool create, UniqueFd& out, int32_t& error) {
    UniqueFd current;
    QString path = mTopPath;
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        const int at = current.valid() ? current.get() : mTop;
        const QByteArray name = QFile::encodeName(names[i]);
        path += u'/' + names[i];
        int fd = openFolderAt(at, name.constData());
        if (fd < 0 && errno == ENOENT && create &&
            (::mkdirat(at, name.constData(), 0777) == 0 || errno == EEXIST))
            fd = openFolderAt(at, name.constData());
        if (fd < 0) {
            const int e = errno;
            error = e == ELOOP ? refuse(SHERR_ACCESS_DENIED, path, linkRefusal())
                    : e == ENOTDIR
                        ? fail(SHERR_ALREADY_EXISTS, path,
                               QStringLiteral("A file of this name stands where the archive has "
                                              "a folder."))
                        : fail(codeFor(e), path, reasonFor(e));
            return -1;
        }
        // The folder above is closed only now, after the one beneath it has been opened through
        // it.
        current.reset(fd);
    }
    // An entry directly in the top folder has nothing to walk. The descriptor is duplicated
    // because out will close what it owns, and mTop belongs to run.
    if (!current.valid()) {
        current.reset(::fcntl(mTop, F_DUPFD_CLOEXEC, 0));
        if (!current.valid()) {
            error = fail(codeFor(errno), mTopPath, reasonFor(errno));
            return -1;
        }
    }
    out = std::move(current);
    return out.get();
}

// Keeps the last parent open, so consecutive entries of one folder skip the walk. The descriptor
// stays owned by mParent and is good only until the next call. After a failed open mParent is
// invalid, so the old names left in mParentNames cannot match.
int Extract::parentOf(const QStringList& names, bool create, int32_t& error) {
    const QStringList above = names.mid(0, names.size() - 1);
    if (mParent.valid() && above == mParentNames)
        return mParent.get();
    mParent.reset();
    if (openParent(names, create, mParent, error) < 0)
        return -1;
    mParentNames = above;
    // Partial files a killed install or copy left in a folder that was there go before the
    // first file is written in it.
    struct stat st {};
    // Device and inode identify the folder, so it is swept once per run even when the entries
    // leave it and come back.
    if (!mFresh && ::fstat(mParent.get(), &st) == 0 && mSwept.insert({st.st_dev, st.st_ino}).second)
        removeStalePartials(mParent.get(), [&](int dir, const QByteArray& name) {
            removeTree(Item{dir, name, folderText(names)}, true);
        });
    return mParent.get();
}

// The entry needs at least one name, since the last one is taken as the item's own.
int32_t Extract::writeEntry(ArchiveReader& reader, const ArchiveEntry& entry) {
    int32_t error = 0;
    const int dir = parentOf(entry.names, true, error);
    if (dir < 0)
        return error;
    const Item target{dir, QFile::encodeName(entry.names.last()), folderText(entry.names)};
    switch (entry.kind) {
    case ArchiveEntry::Kind::Folder: {
        if (::mkdirat(dir, target.name.constData(), 0777) == 0)
            break;
        struct stat st {};
        // Kept before fstatat can overwrite errno. If that call is not made or fails, st stays
        // zeroed and the link test below is false.
        const int e = errno;
        if (e == EEXIST && ::fstatat(dir, target.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode))
            break;
        if (e == EEXIST && S_ISLNK(st.st_mode))
            return refuse(SHERR_ACCESS_DENIED, target.path(), linkRefusal());
        return fail(e == EEXIST ? SHERR_ALREADY_EXISTS : codeFor(e), target.path(),
                    e == EEXIST ? QStringLiteral("A file of this name stands where the archive "
                                                 "has a folder.")
                                : reasonFor(e));
    }
    case ArchiveEntry::Kind::File:
        return writeFile(reader, entry, target);
    case ArchiveEntry::Kind::SymbolicLink: {
        QByteArray text = QFile::encodeName(entry.target);
        text.replace('\\', '/');
        return writeLink(text, target);
    }
    case ArchiveEntry::Kind::HardLink:
        return writeHardLink(entry, target);
    }
    return 0;
}

// Writes the data first and touches an existing file only at the end. Permissions are cut to the
// nine rwx bits, so set-user-ID, set-group-ID and sticky bits from the archive are dropped.
int32_t Extract::writeFile(ArchiveReader& reader, const ArchiveEntry& entry, Item target) {
    const mode_t mode = entry.mode & 0777;
    if (entry.size > 0) {
        // A negative result means the free space is not known; the write then goes ahead and a
        // full disk shows up at pwrite.
        const qint64 free = freeSpaceAt(target.dir);
        if (free >= 0 && entry.size > free) {
            const QLocale c = QLocale::c();
            return fail(SHERR_DISK_FULL, target.path(),
                        QStringLiteral("There is not enough space on the disk. The file needs "
                                       "%1, and %2 is free.")
                            .arg(c.formattedDataSize(entry.size, 1), c.formattedDataSize(free, 1)));
        }
    }
    PartialFile out;
    // In a fresh folder the whole tree is renamed later, and an empty file has no contents that
    // could be half written.
    const bool atName = mFresh || entry.size == 0;
    // With FOF_RENAMEONCOLLISION nothing is created yet: EEXIST is set by hand so that the
    // collision step chooses the name first.
    int e =
        flag(FOF_RENAMEONCOLLISION) ? EEXIST : out.create(target.dir, target.name, mode, atName);
    if (e == EEXIST || (e == 0 && out.replacing())) {
        // An entry has no stat of its own, so the collision step gets the archive's, with the type
        // and permissions of the file to be written.
        struct stat as = mArchiveStat;
        as.st_mode = S_IFREG | mode;
        const QByteArray wanted = target.name;
        int32_t error = 0;
        // A skipped entry returns without reading its blocks; the loop in writeAll goes straight
        // on to the next entry.
        switch (resolveCollision(mArchive, as, target, error)) {
        case Collision::Skip:
            return 0;
        case Collision::Stop:
            return error;
        case Collision::Go:
            break;
        }
        // The file already created is kept only if the name did not change and the first create
        // succeeded. A new name, or the EEXIST set above, needs a create of its own.
        e = target.name == wanted && e == 0 ? 0 : out.create(target.dir, target.name, mode, false);
    }
    if (e != 0)
        return fail(SHERR_ACCESS_DENIED, target.path(), reasonFor(e == EEXIST ? EACCES : e));
    qint64 end = 0;
    for (;;) {
        const char* data = nullptr;
        std::size_t size = 0;
        qint64 offset = 0;
        const ArchiveReader::Block b = reader.readBlock(data, size, offset);
        if (b == ArchiveReader::Block::End)
            break;
        if (b == ArchiveReader::Block::Failed)
            return fail(SHERR_GENERAL, mArchive.path(), refusedEntry(entry.name, reader.reason()));
        // Goes on after a short write: of 1000 bytes with 600 written, the next call writes the
        // remaining 400 at offset + 600. A write of zero bytes is treated as a full disk, so the
        // loop cannot spin.
        for (std::size_t written = 0; written < size;) {
            const ssize_t w =
                ::pwrite(out.fd(), data + written, size - written, offset + qint64(written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                const int why = w < 0 ? errno : ENOSPC;
                return fail(why == ENOSPC ? SHERR_DISK_FULL : SHERR_GENERAL, target.path(),
                            reasonFor(why));
            }
            written += std::size_t(w);
        }
        // Blocks carry their own offsets, and a gap between them is left as a hole. For an entry
        // of 10000 bytes whose last block has 512 bytes at 4096, end is 4608 and the ftruncate
        // below adds the other 5392 as zeros.
        end = std::max(end, offset + qint64(size));
        mDone = reader.consumed();
        if (!tick(target))
            return SHERR_CANCELLED;
    }
    // A hole at the end is made by the length alone.
    if (entry.size > end && ::ftruncate(out.fd(), entry.size) != 0)
        return fail(SHERR_GENERAL, target.path(), reasonFor(errno));
    // Set after the last write, which would otherwise move the time to now. The access time is
    // left alone, and a failure here does not fail the entry.
    if (entry.mtime > 0) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {entry.mtime, 0}};
        ::futimens(out.fd(), times);
    }
    // Reached only once all the data is written, so a damaged entry, a full disk or a cancel in
    // the loop returns before the replaced file is dealt with.
    int32_t error = 0;
    if (out.replacing() && !trashReplaced(target, error))
        return error;
    if (const int e2 = out.commit())
        return fail(codeFor(e2), target.path(), reasonFor(e2));
    return 0;
}

// A link is made under a partial name and renamed into place, as a copied link is.
int32_t Extract::writeLink(const QByteArray& text, const Item& target) {
    // symlinkat never replaces, so a name the archive has already used in a fresh folder fails
    // with EEXIST.
    if (mFresh) {
        if (::symlinkat(text.constData(), target.dir, target.name.constData()) != 0)
            return fail(codeFor(errno), target.path(), reasonFor(errno));
        return 0;
    }
    int32_t error = 0;
    if (!trashReplaced(target, error))
        return error;
    return linkIntoPlace(text, target);
}

// A hard link shares the file an earlier entry wrote beneath the same folder.
int32_t Extract::writeHardLink(const ArchiveEntry& entry, const Item& target) {
    int32_t error = 0;
    UniqueFd from;
    // Opened into a descriptor of its own rather than through parentOf, which would close mParent,
    // and target.dir is that very descriptor. Nothing is created: if the folder of the linked file
    // is missing, the entry fails.
    if (openParent(entry.targetNames, false, from, error) < 0)
        return error;
    const QByteArray fromName = QFile::encodeName(entry.targetNames.last());
    // linkat cannot replace an existing name, so outside a fresh folder the link is made under a
    // free partial name and renamed over the target. In a fresh folder temp is the final name, and
    // both the rename and the unlink are left out.
    const QByteArray temp = mFresh ? target.name : freePartialName(target.dir);
    if (temp.isEmpty())
        return fail(SHERR_ACCESS_DENIED, target.path(), reasonFor(EEXIST));
    if (!mFresh && !trashReplaced(target, error))
        return error;
    if (::linkat(from.get(), fromName.constData(), target.dir, temp.constData(), 0) != 0 ||
        (!mFresh &&
         ::renameat(target.dir, temp.constData(), target.dir, target.name.constData()) != 0)) {
        // Saved first, because the unlinkat that takes the partial name away may change errno.
        const int e = errno;
        if (!mFresh)
            ::unlinkat(target.dir, temp.constData(), 0);
        return fail(codeFor(e), target.path(), reasonFor(e ? e : EACCES));
    }
    return 0;
}

} // namespace platform::shell
