#pragma once
// The packs that are archives, read as Install reads them: each entry Install would refuse, the
// names that differ only in letter case (Windows holds one of them), and a damaged archive, each
// on a line of its own ("Pack1/maps/../x: ...").

#include "check/CHK_Report.h"

#include <QString>

// Checks the archive that stands for the pack `package` in the program folder `programFolder`
// (a native path), when there is one, for the catalog entry on `line`; false when there is none.
bool CHK_CheckArchivePack(const QString& programFolder, const QString& package, int line,
                          CHK_Report& report);
