#include "core/GEN_RecordViews.h"

#include "core/GEN_NameList.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/Elements.h"
#include "platform/LargePages.h"
#include "platform/RuntimeError.h"

namespace {
void copyRecords(const RecordArray& source, int16_t sourceCount, RecordArray& target,
                 int16_t& targetCount) {
    // A source that holds just its entries after an empty element 0 is what the copy below would
    // build: the target shares it, which costs nothing until one of the two arrays is changed.
    if (sourceCount >= 0 && source.size() == platform::slotsFor(sourceCount) &&
        source[0] == CatalogRecord{}) {
        target = source;
        targetCount = sourceCount;
        return;
    }
    GLBL_ResetArray(target);
    target.reserve(platform::slotsFor(sourceCount));
    platform::preferLargePages(target.data(), target.capacity() * sizeof(CatalogRecord));
    for (int16_t k = 1; k <= sourceCount; k = platform::add16(k, 1)) {
        // A record copy shares the catalog's bytes and is still a value: writing to a field of
        // one array gives that field a text of its own and never shows in another.
        target.push_back(platform::element(source, k));
        if (k == sourceCount)
            break; // the loop variable would leave the 16-bit range past the last entry
    }
    targetCount = sourceCount;
}
} // namespace

void GEN_CopyAllToResultRecords() {
    copyRecords(gAllRecords, giAllCount, gResultRecords, giResultCount);
}

void GEN_CopyAllToListRecords() {
    copyRecords(gAllRecords, giAllCount, gListRecords, giListCount);
}

void GEN_CopyResultToListRecords() {
    copyRecords(gResultRecords, giResultCount, gListRecords, giListCount);
}

void GEN_FillNameList() {
    GEN_NameList* list = GEN_InstalledNameList();
    if (!list)
        return; // no window to show the list in
    list->clearLines();
    list->clearDetails();
    // The lines keep a copy of gListRecords (sharing its records, never copying them), so the
    // list stays as filled until it is filled again, whatever happens to gListRecords meanwhile.
    // A count beyond the array is the subscript error of reading its last entry.
    if (giListCount > 0)
        static_cast<void>(platform::element(gListRecords, giListCount));
    list->appendLines(gListRecords, giListCount);
    if (giListCount > 0)
        list->selectLine(0);
}
