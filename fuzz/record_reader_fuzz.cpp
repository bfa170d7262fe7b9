// The install record reader: any bytes as an entry's file list (odd first byte) or as a levels
// folder's index (even first byte), read through the bounded file read as the store reads them.
// A record is accepted or refused whole; what is accepted names only places beneath the entry's
// folder, is the entry's and the levels folder's own, and reads back the same once written again.
#include "FuzzSupport.h"

#include "records/REC_Record.h"
#include "records/REC_StateFolder.h"

#include <QSet>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

using namespace fuzzsupport;

namespace {

const QString kPackage = QStringLiteral("Pack1");
const QString kLevels = QStringLiteral("/games/Levels");

void checkRecord(const QByteArray& text) {
    const auto read = REC_ParseRecord(text, kPackage, kLevels);
    check(read.value.has_value() != !read.problem.isEmpty(), "a value or a reason, never both");
    if (!read.value)
        return;
    const REC_Record& record = *read.value;
    check(record.package == kPackage && record.levels == kLevels, "the entry's own record");
    QSet<QByteArray> paths;
    for (const REC_Item& item : record.items) {
        check(REC_PathIsBeneath(item.path), "a path beneath the entry's folder",
              QString::fromUtf8(item.path));
        check(!item.path.contains('\0'), "no NUL in a path");
        check(item.size >= 0 && item.mtimeNs >= 0, "sizes and times are not negative");
        check(!paths.contains(item.path), "no item twice");
        paths.insert(item.path);
        const qsizetype slash = item.path.lastIndexOf('/');
        check(slash < 0 || paths.contains(item.path.left(slash)), "a folder before its items");
    }
    check(record.partial.isEmpty() ||
              (REC_PathIsBeneath(record.partial) && !record.partial.contains('/')),
          "a partial is one name");
    const auto again = REC_ParseRecord(REC_WriteRecord(record), kPackage, kLevels);
    check(again.value && *again.value == record, "reads back as written", again.problem);
}

void checkIndex(const QByteArray& text) {
    const auto read = REC_ParseIndex(text, kLevels);
    check(read.value.has_value() != !read.problem.isEmpty(), "a value or a reason, never both");
    if (!read.value)
        return;
    QSet<QString> packages;
    for (const REC_IndexEntry& entry : read.value->entries) {
        check(!entry.package.isEmpty() && !packages.contains(entry.package),
              "each entry once, with a name");
        packages.insert(entry.package);
    }
    const auto again = REC_ParseIndex(REC_WriteIndex(*read.value), kLevels);
    check(again.value && *again.value == *read.value, "reads back as written", again.problem);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool record = data[0] & 1;
    writeScratch(QStringLiteral("record"), data + 1, size - 1);
    const int dir = ::open(QFile::encodeName(scratchDir()).constData(), O_RDONLY | O_DIRECTORY);
    check(dir >= 0, "the scratch folder opens");
    const qsizetype bound = record ? kRecordLargestList : kRecordLargestIndex;
    const REC_File file = REC_ReadFile(dir, QByteArrayLiteral("record"), bound);
    ::close(dir);
    check(file.error == 0 && !file.tooLarge, "the file reads");
    check(file.bytes ==
              QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)),
          "the file reads as it was written");
    if (record)
        checkRecord(file.bytes);
    else
        checkIndex(file.bytes);
    return 0;
}
