// Any bytes as an archive pack: the first byte picks the format (.zip, .7z, .tar, .tar.gz,
// .tar.xz, .tar.zst), the rest is the archive, read from memory as the install reads a file.
// Every entry the reader lets through is checked as the install would write it: its names are
// ones Windows can hold, it lies beneath the pack's folder, it names nothing twice and nothing
// through a file or a link, a link followed through the links before it stays beneath the
// pack's folder, a hard link shares a file written before it, and no file yields more bytes than
// it said or the archive more than its bounds.
#include "FuzzSupport.h"

#include "platform/archive/ArchiveReader.h"
#include "platform/archive/EntryNames.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <cstddef>
#include <cstdint>

using namespace fuzzsupport;
using namespace platform::archive;

namespace {

struct Written {
    ArchiveEntry::Kind kind;
    QString target;
};

// Where `target`, followed from the folder `from` through the links written so far, comes to:
// false when it leaves the pack's folder (a name that is not there is taken as a folder to be).
bool staysInside(const QHash<QString, Written>& written, QStringList from, const QString& target,
                 int& hops) {
    if (++hops > 40)
        return true; // a loop, which the system refuses to follow
    if (target.startsWith(u'/') || target.startsWith(u'\\'))
        return false;
    for (const QString& part : target.split(QRegularExpression(QStringLiteral("[/\\\\]")))) {
        if (part.isEmpty() || part == u".")
            continue;
        if (part == u"..") {
            if (from.isEmpty())
                return false;
            from.removeLast();
            continue;
        }
        const QString here = (from + QStringList{part}).join(u'/');
        const auto at = written.constFind(here);
        if (at != written.cend() && at->kind == ArchiveEntry::Kind::SymbolicLink) {
            if (!staysInside(written, from, at->target, hops))
                return false;
            continue; // where it leads stays inside; the model goes on from its folder
        }
        from.append(part);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const auto format = static_cast<ArchiveFormat>(data[0] % 6);
    ArchiveReader reader(data + 1, size - 1, format);
    QHash<QString, Written> written;
    QSet<QString> folders;
    ArchiveEntry e;
    for (int guard = 0; guard < 100000; ++guard) {
        const ArchiveReader::Next n = reader.next(e);
        if (n == ArchiveReader::Next::End || n == ArchiveReader::Next::Damaged)
            break;
        if (n == ArchiveReader::Next::Refused) {
            check(!reader.reason().isEmpty(), "a refusal says why", e.name);
            continue;
        }
        check(!e.names.isEmpty(), "an entry has a name beneath the pack's folder", e.name);
        QString reason;
        for (const QString& part : e.names) {
            check(!part.isEmpty() && part != u"." && part != u"..", "no empty, . or .. name",
                  e.name);
            check(!part.contains(u'/') && !part.contains(u'\\') && !part.contains(QChar(0)),
                  "a name holds no separator", e.name);
            check(windowsNameProblem(part).isEmpty(), "Windows can hold each name", e.name);
        }
        const QString path = e.path();
        check(!written.contains(path), "nothing is named twice", path);
        QStringList above;
        for (qsizetype i = 0; i + 1 < e.names.size(); ++i) {
            above.append(e.names[i]);
            const auto at = written.constFind(above.join(u'/'));
            check(at == written.cend() || at->kind == ArchiveEntry::Kind::Folder,
                  "nothing is written through a file or a link", path);
            folders.insert(above.join(u'/'));
        }
        check(e.kind == ArchiveEntry::Kind::Folder || !folders.contains(path),
              "a file does not stand where a folder is", path);
        check((e.mode & ~mode_t(0777)) == 0, "permission bits alone", path);
        if (e.kind == ArchiveEntry::Kind::SymbolicLink) {
            int hops = 0;
            check(staysInside(written, e.names.mid(0, e.names.size() - 1), e.target, hops),
                  "a link stays beneath the pack's folder",
                  path + QStringLiteral(" -> ") + e.target);
        }
        if (e.kind == ArchiveEntry::Kind::HardLink) {
            const auto at = written.constFind(e.targetNames.join(u'/'));
            check(at != written.cend() && (at->kind == ArchiveEntry::Kind::File ||
                                           at->kind == ArchiveEntry::Kind::HardLink),
                  "a hard link shares a file written before it", path);
        }
        written.insert(path, {e.kind, e.target});
        if (e.kind != ArchiveEntry::Kind::File)
            continue;
        const char* bytes = nullptr;
        std::size_t length = 0;
        qint64 offset = 0;
        while (reader.readBlock(bytes, length, offset) == ArchiveReader::Block::Data) {
            check(e.size < 0 || offset + qint64(length) <= e.size,
                  "no file holds more than it says", path);
            check(reader.expanded() <= kMostExpanded &&
                      (reader.expanded() <= kFreeExpansion ||
                       reader.expanded() / qint64(size) < kMostRatio),
                  "the archive stays within its bounds", path);
        }
    }
    return 0;
}
