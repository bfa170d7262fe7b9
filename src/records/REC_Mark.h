#pragma once
// What the list's mark says of a folder entry, from its record and what stands in the levels
// folder: installed (the record is complete and the folder holds its names and sizes),
// incomplete (an Install or Uninstall that did not finish), changed since installed (items
// missing, resized or added since), or present without a record of this collection. A folder
// without a record that holds the names and sizes of the pack, as an install made before records
// existed left it, is taken as installed and recorded (unless the store is read-only).

#include "records/REC_Record.h"

#include <QString>
#include <vector>

class REC_Store;

enum class REC_MarkState { None, Installed, Incomplete, Changed, Foreign };

// `levels`: the held levels folder; `pack`: the entry's held folder beside the program, or -1.
REC_MarkState REC_WorkOutMark(REC_Store& store, const QString& package, int levels, int pack);

// Records what stands in the entry's folder now as a complete install: every item beneath it,
// or, where `pack` is given (-1: none), only the items that the pack holds too (a replacement's
// folder may hold what the player added). False when it cannot be listed or written.
bool REC_RecordInstall(REC_Store& store, const QString& package, int levels, int pack);
// Records `items` (in the order of a walk: a folder before what it holds) as the entry's complete
// install. False when it cannot be written.
bool REC_RecordItems(REC_Store& store, const QString& package, std::vector<REC_Item> items);
