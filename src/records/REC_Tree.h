#pragma once
// The items beneath an entry's folder as they stand on disk, and the comparisons of what stands
// there: with a record, by names and sizes (what the list's mark tells), and with the pack,
// byte for byte (what Verify tells). The walks go down one folder at a time through held
// descriptors, never follow a link and never recurse, so no tree takes them outside the folder
// or past the stack, whatever its depth.

#include "records/REC_Record.h"

#include <QByteArray>
#include <QString>
#include <vector>

struct REC_Listing {
    std::vector<REC_Item> items; // a folder before what it holds (in the order on the disk)
    int error = 0;               // 0, or why a folder or an item could not be read
};

// The entry's folder `package` (one or more names, "\\" or "/" between) beneath the open folder
// `base`, opened name by name without following a link, each name matched without regard to
// letter case where it is not there as written. The descriptor, or -1 with errno.
int REC_OpenEntryFolder(int base, const QString& package);

// Every item beneath the open folder `dir` (not the folder itself).
REC_Listing REC_ListTree(int dir);

// Whether two lists of items hold the same paths, kinds and sizes (modification times aside).
bool REC_SameNamesAndSizes(const std::vector<REC_Item>& a, const std::vector<REC_Item>& b);

enum class REC_Change { Missing, Changed, Extra };

struct REC_Difference {
    REC_Change change;
    QByteArray path; // beneath the entry's folder; a folder's with "/" at its end
    bool operator==(const REC_Difference&) const = default;
};

struct REC_Comparison {
    std::vector<REC_Difference> differences; // in walk order
    int error = 0;                           // 0, or why a part could not be read
    QByteArray errorPath;                    // where (empty: the folders themselves)
};

// The differences of the tree beneath the open folder `installed` from the tree beneath the open
// folder `pack`: an item of the pack that is not there is missing (a missing folder once, not its
// contents), one there that the pack lacks is extra (likewise), a file of other bytes, a link to
// another target or an item of another kind is changed.
REC_Comparison REC_CompareTrees(int pack, int installed);
