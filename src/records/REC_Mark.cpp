/*
 * Judges an entry's folder on disk against its record or, where no record can be had, against the
 * pack's folder, and writes the record of a completed install. Both jobs list the folder with
 * REC_ListTree; the judging compares names and sizes, while the recording passes the items to
 * REC_RecordItems, which also takes items listed elsewhere. Judging can write too: a folder that
 * matches the pack without a record is given one.
 */
#include "records/REC_Mark.h"

#include "platform/shell/Descriptor.h"
#include "records/REC_Store.h"
#include "records/REC_Tree.h"

#include <QDateTime>
#include <QFile>
#include <QSet>

using platform::shell::UniqueFd;

namespace {

int openEntry(int levels, const QString& package) {
    return REC_OpenEntryFolder(levels, package);
}

} // namespace

REC_MarkState REC_WorkOutMark(REC_Store& store, const QString& package, int levels, int pack) {
    const std::optional<bool> state = store.state(package);
    // Decided before the disk is looked at: an entry marked incomplete stays so even when no
    // folder stands under its name.
    if (state && !*state)
        return REC_MarkState::Incomplete;
    const UniqueFd folder(openEntry(levels, package));
    if (!folder.valid())
        return REC_MarkState::None;
    const REC_Listing there = REC_ListTree(folder.get());
    // A state whose record cannot be had falls through to the comparison with the pack.
    if (state) {
        if (const auto record = store.record(package)) {
            if (!record->complete)
                return REC_MarkState::Incomplete;
            return there.error == 0 && REC_SameNamesAndSizes(record->items, there.items)
                       ? REC_MarkState::Installed
                       : REC_MarkState::Changed;
        }
    }
    if (pack < 0 || there.error != 0)
        return REC_MarkState::Foreign;
    const REC_Listing packed = REC_ListTree(pack);
    if (packed.error != 0 || !REC_SameNamesAndSizes(packed.items, there.items))
        return REC_MarkState::Foreign;
    REC_Record record;
    record.package = package;
    record.levels = store.levels();
    record.complete = true;
    record.installedAt = QDateTime::currentSecsSinceEpoch();
    record.items = there.items;
    store.write(record); // a read-only store writes nothing; the folder is the pack's all the same
    return REC_MarkState::Installed;
}

bool REC_RecordInstall(REC_Store& store, const QString& package, int levels, int pack) {
    const UniqueFd folder(openEntry(levels, package));
    if (!folder.valid())
        return false;
    REC_Listing there = REC_ListTree(folder.get());
    if (there.error != 0)
        return false;
    // With a, b in the pack and a, b, c in the folder, only a and b are recorded, with the
    // folder's sizes; a pack of -1 keeps all three.
    if (pack >= 0) {
        const REC_Listing packed = REC_ListTree(pack);
        if (packed.error != 0)
            return false;
        QSet<QByteArray> paths;
        paths.reserve(static_cast<qsizetype>(packed.items.size()));
        for (const REC_Item& item : packed.items)
            paths.insert(item.path);
        std::erase_if(there.items,
                      [&](const REC_Item& item) { return !paths.contains(item.path); });
    }
    return REC_RecordItems(store, package, std::move(there.items));
}

bool REC_RecordItems(REC_Store& store, const QString& package, std::vector<REC_Item> items) {
    REC_Record record;
    record.package = package;
    record.levels = store.levels();
    record.complete = true;
    record.installedAt = QDateTime::currentSecsSinceEpoch();
    record.items = std::move(items);
    return store.write(record);
}
