#pragma once
// The install of a pack that is an archive (FO_EXTRACT, the program's own function beside the
// shell's four): the archive's entries, read and checked one at a time by the archive reader
// (platform/archive/ArchiveReader.h), written into the destination folder as a copy writes a
// folder's files: beneath the gate's write root only, through descriptors and never through a
// link, each file under a partial name (or unnamed) and given its name when whole, with its
// permission bits alone and its holes, each file's size checked against the free space first.
// A destination that is missing is made under a partial name and renamed into place only when
// every entry is written: a refused entry, a damaged archive, a cancel or a full disk leaves
// nothing of a first install (and a killed one only the partial folder, which the next copy or
// install there removes). Into a folder that is there, each file replaces its own whole.
// libarchive only reads: nothing of its own writing is used.

#include "platform/shell/Operation.h"

#include <QStringList>
#include <set>

namespace platform::archive {
class ArchiveReader;
struct ArchiveEntry;
} // namespace platform::archive

namespace platform::shell {

class Extract final : public Operation {
public:
    explicit Extract(Work& work) : Operation(work) {}
    // `from`: the archive, `to`: the folder its entries go into.
    int32_t run(const QStringList& from, const QStringList& to);

private:
    int32_t writeAll(int archive);
    int32_t writeEntry(archive::ArchiveReader& reader, const archive::ArchiveEntry& entry);
    int32_t writeFile(archive::ArchiveReader& reader, const archive::ArchiveEntry& entry,
                      Item target);
    int32_t writeLink(const QByteArray& text, const Item& target);
    int32_t writeHardLink(const archive::ArchiveEntry& entry, const Item& target);
    // The folder that holds the last of `names` beneath the top folder, its missing folders made
    // with `create`: the held descriptor, or -1 with the error shown.
    int parentOf(const QStringList& names, bool create, int32_t& error);
    int openParent(const QStringList& names, bool create, UniqueFd& out, int32_t& error);
    QString folderText(const QStringList& names) const;

    int mTop = -1;    // the destination folder (or its partial folder), held for the run
    QString mTopPath; // its path for messages
    bool mFresh = false;
    Item mArchive; // where the archive lies, for messages and collisions
    struct stat mArchiveStat {};
    // The folder of the last entry, held open, by its names beneath the top.
    QStringList mParentNames;
    UniqueFd mParent;
    std::set<std::pair<dev_t, ino_t>> mSwept; // folders cleared of stale partial files
};

} // namespace platform::shell
