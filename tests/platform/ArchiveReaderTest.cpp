// Archive packs read as the install reads them: every format gives the pack it was made from,
// and every hostile or damaged archive is refused with its reason before anything of the entry
// could be written.
#include "support/TestRegistry.h"

#include "ArchiveTestKit.h"
#include "platform/archive/ArchiveLibrary.h"
#include "platform/archive/EntryNames.h"
#include "platform/archive/PackSource.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <fcntl.h>
#include <unistd.h>

using namespace platform::archive;
using archivetest::Entry;
// Lets a list of entries travel in a test row's column, where QTest hands it on by its meta type;
// it must stand outside the namespaces and before hostile_data() names the type.
Q_DECLARE_METATYPE(QList<archivetest::Entry>)

namespace {

// What a pack holds, one line per item: kind, name, permission bits, and a file's bytes.
QStringList contents(PackSource& pack, QString& why) {
    // Walks the pack with forEach() and turns each item into one line of text, so that a whole
    // pack can be compared with a plain list. `why` is only passed through; the caller has to
    // check it as well as the lines.
    QStringList lines;
    pack.forEach(
        [&](const PackItem& item, PackData* data) {
            // `data` may be null; the read loop is then skipped and the line ends after the mode,
            // as in "folder Empty 700 " with its trailing space.
            QByteArray bytes;
            const char* piece = nullptr;
            std::size_t size = 0;
            qint64 offset = 0;
            QString failed;
            while (data && data->read(piece, size, offset, failed)) {
                // A block may start beyond the bytes held so far. With 4 bytes held and a block at
                // offset 10, 6 zero bytes are added first, so that the block lands at its own
                // offset.
                if (bytes.size() < offset)
                    bytes.append(offset - bytes.size(), '\0');
                // At the end of the bytes this appends; inside them it overwrites, so each block
                // counts by its offset and not by its turn.
                bytes.replace(offset, qsizetype(size), QByteArray(piece, qsizetype(size)));
            }
            // read() returns false at the end as well as on a failure, and only the text in
            // `failed` tells the two apart. The extra line makes any comparison with the expected
            // list fail and shows the reason.
            if (!failed.isEmpty())
                lines << QStringLiteral("failed ") + item.name + u' ' + failed;
            const char* kind = item.kind == PackItem::Kind::File           ? "file"
                               : item.kind == PackItem::Kind::Folder       ? "folder"
                               : item.kind == PackItem::Kind::SymbolicLink ? "link"
                                                                           : "refused";
            // The mode is written in octal, the form the expected lists use. A link shows its
            // target instead of bytes, and a file only its first 8 bytes as 16 hex digits:
            // "#!/bin/sh\n" gives 23212f62696e2f73. Differences further into a file do not show
            // here.
            lines << QStringLiteral("%1 %2 %3 %4")
                         .arg(QLatin1String(kind), item.names.join(u'/'))
                         .arg(item.mode, 3, 8)
                         .arg(item.kind == PackItem::Kind::SymbolicLink
                                  ? item.target
                                  : QString::fromLatin1(bytes.toHex().left(16)));
            return true;
        },
        why);
    // Makes the result independent of the order in which the pack gives its items. Expected lists
    // must be sorted the same way, by character code: "file Sub/run.sh" comes before "file
    // data.bin" because capitals sort first.
    lines.sort();
    return lines;
}

// Opens the archive as a pack, or gives null if the file cannot be opened. The descriptor goes to
// the pack source and is not closed here. The path must end in an extension that formatOfName()
// knows, since its result is used unchecked.
std::unique_ptr<PackSource> openArchive(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    return fd < 0 ? nullptr : archivePackSource(fd, *formatOfName(path), path);
}

// Reads every entry of the archive at `path`: the accepted entries' names, and the first
// refusal or stop with its reason.
struct Reading {
    // Taken from path(), while `refused` keeps the entry's name as the archive spells it, for
    // example "a/" with its slash or a name with backslashes.
    QStringList accepted;
    QString refused;
    QString reason;
    // Set when reading had to stop, at a header or within a file's data. A refused entry alone
    // leaves it false, because the reader goes on to the next one.
    bool damaged = false;
};
// Drives the reader directly, without a pack source, so that a test can tell a refused entry from
// an archive that cannot be read further. The descriptor stays the caller's: it is closed here
// once the loop is over.
Reading readAll(const QString& path) {
    Reading out;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ArchiveReader reader(fd, *formatOfName(path));
    ArchiveEntry e;
    for (;;) {
        const ArchiveReader::Next n = reader.next(e);
        if (n == ArchiveReader::Next::End)
            break;
        // Nothing can be read after this, so the loop ends. The reason replaces that of an earlier
        // refusal, whose name stays in `refused`.
        if (n == ArchiveReader::Next::Damaged) {
            out.damaged = true;
            out.reason = reader.reason();
            break;
        }
        // Only the first refusal is kept, but the loop continues: the hostile rows rely on the
        // entry after the refused one still being read.
        if (n == ArchiveReader::Next::Refused) {
            if (out.refused.isEmpty()) {
                out.refused = e.name;
                out.reason = reader.reason();
            }
            continue;
        }
        const char* data = nullptr;
        std::size_t size = 0;
        qint64 offset = 0;
        ArchiveReader::Block b;
        // The blocks are read and dropped. An entry counts as accepted only once its data has been
        // read to the end, because damage may show up as late as the last block.
        while ((b = reader.readBlock(data, size, offset)) == ArchiveReader::Block::Data) {
        }
        // Damage inside a file's data names that file and overrides an earlier refusal. The entry
        // never reaches `accepted`.
        if (b == ArchiveReader::Block::Failed) {
            out.refused = e.name;
            out.reason = reader.reason();
            out.damaged = true;
            break;
        }
        out.accepted << e.path();
    }
    ::close(fd);
    return out;
}

} // namespace

// Tests with a _data() partner run once per row. formats() and hardLinkBytes() read through a pack
// source and contents(), the tests of refusals and damage through readAll(), and names() and
// linkTargets() call the checking functions without an archive. All archives made with at() share
// one temporary folder for the life of the object, so each test uses file names of its own; the
// hostile rows write the same name again for each row of a format.
class ArchiveReaderTest : public QObject {
    Q_OBJECT
    QTemporaryDir mDir;
    QString at(const QString& name) const { return mDir.filePath(name); }

private slots:
    // Each format holds the same small pack: a folder with an executable file, a file of
    // random bytes, an empty folder and a link inside the pack.
    void formats_data() { archivetest::formatRows(); }
    void formats() {
        QFETCH(ArchiveFormat, format);
        QByteArray random(300 * 1024, '\0');
        // The fixed seed gives the same bytes on every run. The buffer is filled as 32-bit
        // numbers, so its size must be a multiple of 4: 307,200 bytes are 76,800 numbers, with
        // nothing left over.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
        const QString path = at(QStringLiteral("Pack1") + archivetest::extensionOf(format));
        // The "./" entry stands for the pack's own folder and yields no line below. The link lies
        // in Sub, so "../data.bin" leads to the pack's top and stays inside. The differing modes
        // 755, 600 and 700 show that permissions come through instead of a default.
        QVERIFY(archivetest::write(path, format,
                                   {archivetest::folder("./"), archivetest::folder("Sub/"),
                                    archivetest::file("Sub/run.sh", "#!/bin/sh\n", 0755),
                                    archivetest::file("data.bin", random, 0600),
                                    archivetest::folder("Empty/", 0700),
                                    archivetest::linkEntry("Sub/again", "../data.bin")}));
        QCOMPARE(formatOfName(path), format);
        auto pack = openArchive(path);
        QVERIFY(pack);
        QString why;
        QCOMPARE(contents(*pack, why),
                 QStringList({"file Sub/run.sh 755 23212f62696e2f73",
                              "file data.bin 600 " + QString::fromLatin1(random.toHex().left(16)),
                              "folder Empty 700 ", "folder Sub 755 ",
                              "link Sub/again 777 ../data.bin"}));
        QCOMPARE(why, QString());
    }

    // One hostile archive per row: the entry refused, named with its reason; the entries
    // before and after it still read.
    void hostile_data() {
        using namespace archivetest;
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<QList<Entry>>("entries");
        // The name as the archive spells it; an empty text means that the name is not compared.
        QTest::addColumn<QString>("refused");
        // A part of the message that has to appear, not the whole of it.
        QTest::addColumn<QString>("reason");
        const auto tar = ArchiveFormat::Tar;
        const auto zip = ArchiveFormat::Zip;
        Entry fifo{"pipe", Entry::Fifo, {}, 0644, {}, 0};
        Entry device{"null", Entry::Device, {}, 0644, {}, 0};
        QTest::newRow("..") << tar << QList<Entry>{file("ok"), file("../escape")} << "../escape"
                            << "climbs out";
        // Counted by depth, "a" goes one down and the two ".." go two up, which ends one level
        // above the pack.
        QTest::newRow(".. inside")
            << zip << QList<Entry>{file("a/../../escape")} << "a/../../escape"
            << "climbs out";
        // Backslashes separate folders here although Linux allows them within a name; taken as one
        // plain name, this entry would look harmless.
        QTest::newRow("backslashes climb")
            << tar << QList<Entry>{file("a\\..\\..\\escape")} << "a\\..\\..\\escape"
            << "climbs out";
        QTest::newRow("absolute") << tar << QList<Entry>{file("/tmp/escape")} << "/tmp/escape"
                                  << "absolute path";
        QTest::newRow("drive letter") << zip << QList<Entry>{file("C:/escape")} << "C:/escape"
                                      << "drive letter";
        QTest::newRow("link out") << tar << QList<Entry>{linkEntry("l", "../../outside")} << "l"
                                  << "lies outside";
        QTest::newRow("link absolute")
            << ArchiveFormat::SevenZip << QList<Entry>{linkEntry("l", "/etc")} << "l"
            << "lies outside";
        // "a" leads to the pack's own folder, so on disk "a/.." is already the folder above the
        // pack and the second ".." goes higher still.
        QTest::newRow("link climbing after a name")
            << tar << QList<Entry>{linkEntry("a", "."), linkEntry("b", "a/../..")} << "b"
            << "lies outside";
        QTest::newRow("hard link out") << tar << QList<Entry>{hardLink("h", "../outside")} << "h"
                                       << "hard link";
        QTest::newRow("hard link to a folder")
            << tar << QList<Entry>{folder("d/"), hardLink("h", "d")} << "h"
            << "hard link";
        // The link itself is accepted. The file after it is refused because "d" would have to be a
        // folder too, and writing "d/x" would follow the link to wherever it points.
        QTest::newRow("through a link")
            << tar << QList<Entry>{linkEntry("d", "sub"), file("d/x")} << "d/x"
            << "file in one entry and a folder";
        QTest::newRow("device") << tar << QList<Entry>{device} << "null"
                                << "a device";
        QTest::newRow("fifo") << tar << QList<Entry>{fifo} << "pipe"
                              << "a named pipe";
        // 04755 is the ordinary mode 0755 with the set-user-id bit 04000 added; the next row adds
        // 02000 for the group in the same way.
        QTest::newRow("set-user-id") << tar << QList<Entry>{file("run", "x", 04755)} << "run"
                                     << "set-user-id";
        QTest::newRow("set-group-id") << zip << QList<Entry>{file("run", "x", 02755)} << "run"
                                      << "set-group-id";
        QTest::newRow("< in a name") << zip << QList<Entry>{file("a<b")} << "a<b"
                                     << "\"<\"";
        // The device name counts in any letter case, with an extension and below a folder.
        QTest::newRow("device name") << tar << QList<Entry>{file("lev/Con.txt")} << "lev/Con.txt"
                                     << "device name";
        // The dot ends the folder's name, not the file's: every part of the path is checked.
        QTest::newRow("trailing dot") << tar << QList<Entry>{file("lev./x")} << "lev./x"
                                      << "space or a dot";
        QTest::newRow("control character") << tar << QList<Entry>{file("a\tb")} << "a\tb"
                                           << "control character";
        // The byte E9 opens a three-byte sequence in UTF-8, but the name ends there. With no
        // readable name to compare, the row leaves the name empty and checks the reason only.
        QTest::newRow("not UTF-8") << tar << QList<Entry>{file("caf\xe9")} << ""
                                   << "UTF-8";
        QTest::newRow("partial name")
            << tar << QList<Entry>{file(".partial-copy-1f")} << ".partial-copy-1f"
            << "keeps for files";
        QTest::newRow("twice") << zip << QList<Entry>{file("a"), file("a")} << "a"
                               << "twice";
        QTest::newRow("folder twice") << tar << QList<Entry>{folder("a/"), folder("a/")} << "a/"
                                      << "twice";
        QTest::newRow("file, then folder") << tar << QList<Entry>{file("a"), file("a/b")} << "a/b"
                                           << "file in one entry";
        // "a/b" makes "a" a folder without an entry of its own, so the later file "a" collides
        // with it. The row before has the same clash in the opposite order.
        QTest::newRow("folder, then file") << zip << QList<Entry>{file("a/b"), file("a")} << "a"
                                           << "file in one entry";
    }
    void hostile() {
        QFETCH(ArchiveFormat, format);
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, refused);
        QFETCH(QString, reason);
        const QString path = at(QStringLiteral("hostile") + archivetest::extensionOf(format));
        QVERIFY(
            archivetest::write(path, format, entries + QList<Entry>{archivetest::file("after")}));
        // The harmless entry "after" was added behind the row's own, so the checks below show both
        // the refusal and that reading went on past it.
        const Reading r = readAll(path);
        QVERIFY2(r.reason.contains(reason), qPrintable(r.reason));
        if (!refused.isEmpty())
            QCOMPARE(r.refused, refused);
        QVERIFY(!r.damaged);
        QVERIFY(r.accepted.contains(QStringLiteral("after")));
        // Whatever the row, no accepted path may climb or be absolute. This looks at entry paths
        // only; link targets are covered by the rows' reasons and by linkTargets().
        for (const QString& name : r.accepted)
            QVERIFY2(!name.contains(u"..") && !name.startsWith(u'/'), qPrintable(name));
    }

    // An archive of the wrong kind for its name, one cut short, and one whose file holds more
    // bytes than its header says stop with the reason.
    void damaged_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("cut"); // bytes cut off the end (-1: the size field made smaller)
        QTest::addColumn<QString>("reason");
        QTest::newRow("tar named .zip") << "wrong.zip" << 0 << "cannot be read";
        QTest::newRow("cut short .tar.gz") << "short.tar.gz" << 2000 << "cannot be read";
        QTest::newRow("cut short .7z") << "short.7z" << 2000 << "cannot be read";
        // An empty reason is contained in every text, so this row checks only that reading stops
        // as damaged and that "a" is not accepted.
        QTest::newRow("larger than it says") << "larger.zip" << -1 << "";
    }
    void damaged() {
        QFETCH(QString, name);
        QFETCH(int, cut);
        QFETCH(QString, reason);
        const QString path = at(name);
        QByteArray random(64 * 1024, '\0');
        // Random bytes hardly compress, so the archive stays near 64 KiB and the 2,000 bytes cut
        // off later are a real part of it, not just padding.
        QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
        // Only wrong.zip is made in a format other than the one its name gives; readAll() goes by
        // the name and therefore reads a tar as a zip.
        const ArchiveFormat made = name == u"wrong.zip" ? ArchiveFormat::Tar : *formatOfName(name);
        QVERIFY(archivetest::write(path, made, {archivetest::file("a", random)}));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        if (cut > 0)
            bytes.chop(cut);
        if (cut < 0) {
            // Every place that says the file's size (local header, data descriptor, central
            // directory) says 1,000 bytes.
            const auto patch = [&](const char* magic, int field) {
                // Visits each place where the signature occurs, going on behind its 4 bytes, and
                // overwrites the 32-bit number `field` bytes after its start. Zip stores its
                // numbers in little-endian order.
                for (qsizetype i = bytes.indexOf(magic); i >= 0; i = bytes.indexOf(magic, i + 4))
                    qToLittleEndian<quint32>(1000, bytes.data() + i + field);
            };
            // 22, 12 and 24 are the distances from each signature to the uncompressed size. The
            // compressed size, 4 bytes before it, is left alone, so all of the data is still found
            // and unpacks to 65,536 bytes against the 1,000 stated.
            patch("PK\x03\x04", 22);
            patch("PK\x07\x08", 12);
            patch("PK\x01\x02", 24);
        }
        // Shrinking the file also brings the position back from the end, where readAll() left it,
        // so the changed bytes are written from the start.
        f.resize(0);
        f.write(bytes);
        f.close();
        const Reading r = readAll(path);
        QVERIFY2(r.damaged, qPrintable(r.reason));
        QVERIFY2(r.reason.contains(reason), qPrintable(r.reason));
        QVERIFY(!r.accepted.contains(QStringLiteral("a")));
    }

    // The library is loaded by its name with every function the reader calls, or not at all; an
    // archive read without it cannot be read, as a damaged one, with the same message.
    void withoutTheLibraryNoArchiveCanBeRead() {
        // The test needs the archive library on the machine it runs on; without it, it fails here.
        QVERIFY(archiveFunctions());
        QCOMPARE(archiveFunctions(), archiveFunctions()); // looked up once
        QVERIFY(!loadArchiveFunctions("libquillmere-no-such-library.so.1"));
        QVERIFY(!loadArchiveFunctions("libc.so.6")); // loads, but has none of the functions
        const QString path = at(QStringLiteral("plain.tar"));
        QVERIFY(archivetest::write(path, ArchiveFormat::Tar, {archivetest::file("a", "bytes")}));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // The null stands in for the table of library functions, which is how a machine without
        // the library looks to the reader.
        ArchiveReader reader(fd, ArchiveFormat::Tar, nullptr);
        ArchiveEntry entry;
        QCOMPARE(reader.next(entry), ArchiveReader::Next::Damaged);
        QCOMPARE(reader.reason(),
                 QStringLiteral("The archive cannot be read: it is damaged or of another kind."));
        // Nothing of the file counts as read when there are no functions to read it with.
        QCOMPARE(reader.consumed(), qint64(0));
        ::close(fd);
        // The same file reads well with the library, so the failure above came from the missing
        // functions and not from the archive.
        QCOMPARE(readAll(path).accepted, QStringList{QStringLiteral("a")});
    }

    // An archive that expands far beyond its size stops at the bound, before its file's data
    // is read when its header says the size, and by the bytes read when it lies.
    void bomb() {
        // The second entry asks for one more than kFreeExpansion, just past the bound, while the
        // small one before it must still be accepted.
        const QString path = at(QStringLiteral("bomb.tar.zst"));
        QVERIFY(archivetest::write(path, ArchiveFormat::TarZst,
                                   {archivetest::file("small"),
                                    {"zeros", Entry::File, {}, 0644, {}, kFreeExpansion + 1}}));
        // Checks the test's own premise: even kMostRatio times the archive's size stays below
        // kFreeExpansion, so the large entry exceeds both measures. If the packed file grew, the
        // test would no longer prove the bound.
        QVERIFY(QFileInfo(path).size() * kMostRatio < kFreeExpansion);
        const Reading r = readAll(path);
        QVERIFY(r.damaged);
        QVERIFY2(r.reason.contains(QStringLiteral("archive bomb")), qPrintable(r.reason));
        QCOMPARE(r.accepted, QStringList{QStringLiteral("small")});
    }

    // The names Windows cannot hold, and link targets inside and outside.
    void names_data() {
        QTest::addColumn<QString>("name");
        // The parts joined with "|", so that the split shows; not compared when the name is
        // refused.
        QTest::addColumn<QString>("names");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << "a/b.txt"
                               << "a|b.txt" << false;
        QTest::newRow("dots and empties") << "./a//./b/"
                                          << "a|b" << false;
        QTest::newRow("backslashes") << "a\\b"
                                     << "a|b" << false;
        // No parts and yet no refusal: the entry is the pack's own folder.
        QTest::newRow("the folder itself") << "./"
                                           << "" << false;
        QTest::newRow("COM1 with extension") << "com1.dat"
                                             << "" << true;
        QTest::newRow("COM0 is a name") << "COM0"
                                        << "COM0" << false;
        QTest::newRow("CONSOLE is a name") << "CONSOLE"
                                           << "CONSOLE" << false;
        QTest::newRow("question mark") << "why?"
                                       << "" << true;
        QTest::newRow("trailing space") << "a /b"
                                        << "" << true;
        // The limit holds for a single part of the path; together with the next row it is pinned
        // between 255 and 256.
        QTest::newRow("256 characters") << QString(256, u'x') << "" << true;
        QTest::newRow("255 characters") << QString(255, u'x') << QString(255, u'x') << false;
    }
    void names() {
        QFETCH(QString, name);
        QFETCH(QString, names);
        QFETCH(bool, refused);
        QString reason;
        const QStringList got = entryNames(name, reason);
        // The reason alone tells a refusal; an empty list does not, since "./" gives one too.
        QCOMPARE(!reason.isEmpty(), refused);
        if (!refused)
            QCOMPARE(got.join(u'|'), names);
    }
    void linkTargets_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("inside");
        QTest::newRow("beside") << ""
                                << "b" << true;
        // From depth 2, two steps up reach the pack's top, and "c/d" goes down again. The next row
        // takes the same two steps from depth 1 and ends outside.
        QTest::newRow("up from a folder") << "a/b"
                                          << "../../c/d" << true;
        QTest::newRow("up too far") << "a"
                                    << "../../c" << false;
        // By counting alone this would stay inside: from depth 1 to 2, back to 1, then 0. It is
        // refused all the same, because "x" may itself be a link and ".." would then start from
        // its target.
        QTest::newRow("up after a name") << "a"
                                         << "x/../.." << false;
        QTest::newRow("absolute") << "a"
                                  << "/a" << false;
        QTest::newRow("drive") << ""
                               << "C:\\x" << false;
        QTest::newRow("backslash up") << ""
                                      << "..\\x" << false;
        QTest::newRow("empty") << ""
                               << "" << false;
    }
    void linkTargets() {
        QFETCH(QString, folder);
        QFETCH(QString, target);
        QFETCH(bool, inside);
        // Splitting an empty text would give one empty name, not none, and so put a link at the
        // pack's top one folder too deep.
        const QStringList names = folder.isEmpty() ? QStringList() : folder.split(u'/');
        QCOMPARE(linkTargetProblem(names, target).isEmpty(), inside);
    }

    // A folder of the Package's name wins over its archive; without either, the reason names
    // the folder.
    void folderWins() {
        QTemporaryDir program;
        QDir(program.path()).mkpath(QStringLiteral("Pack1"));
        shelltestPut(program.filePath(QStringLiteral("Pack1/inFolder")));
        QVERIFY(archivetest::write(program.filePath(QStringLiteral("Pack1.zip")),
                                   ArchiveFormat::Zip, {archivetest::file("inArchive")}));
        // Written in capitals and asked for as "Pack2" below: both the name and the extension are
        // found in any letter case, and describe() gives the name as it stands on disk.
        QVERIFY(archivetest::write(program.filePath(QStringLiteral("PACK2.TAR.GZ")),
                                   ArchiveFormat::TarGz, {archivetest::file("inArchive")}));
        const platform::BoundFolder held = platform::bindNativeFolder(program.path());
        QString why;
        auto first = openPackSource(held, QStringLiteral("Pack1"), why);
        QVERIFY(first);
        QCOMPARE(first->describe(), QStringLiteral("folder"));
        QCOMPARE(contents(*first, why), QStringList{QStringLiteral("file inFolder 644 78")});
        auto second = openPackSource(held, QStringLiteral("Pack2"), why);
        QVERIFY(second);
        QCOMPARE(second->describe(), QStringLiteral("PACK2.TAR.GZ"));
        QCOMPARE(contents(*second, why), QStringList{QStringLiteral("file inArchive 644 78")});
        // Neither a folder nor an archive has this name, so the result is null and the reason
        // gives the full path of the folder looked for.
        QVERIFY(!openPackSource(held, QStringLiteral("Pack3"), why));
        QVERIFY2(why.contains(program.path() + QStringLiteral("/Pack3")), qPrintable(why));
    }

    // A hard link comes with the bytes of the file it shares.
    void hardLinkBytes() {
        const QString path = at(QStringLiteral("hard.tar"));
        QVERIFY(archivetest::write(
            path, ArchiveFormat::Tar,
            {archivetest::file("a", "shared"), archivetest::hardLink("b", "a")}));
        auto pack = openArchive(path);
        QString why;
        const QStringList got = contents(*pack, why);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // The link appears as an ordinary file with the six bytes of "shared", 736861726564 in
        // hex, and not as a link or an empty file.
        QCOMPARE(got, QStringList({"file a 644 736861726564", "file b 644 736861726564"}));
    }

private:
    // Writes a one-byte file, seen as 78 by contents(); its folder must exist already. The file is
    // closed on return, so the byte is on disk before the pack is read. A failed check leaves only
    // this helper, not the test that called it.
    static void shelltestPut(const QString& path) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
};

QUILL_TEST(ArchiveReaderTest)
#include "ArchiveReaderTest.moc"
