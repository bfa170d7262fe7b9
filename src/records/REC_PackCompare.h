#pragma once
// The installed folder of an entry compared with its pack read through a pack source (a pack that
// is an archive, as Install reads it): each item of the pack looked up beneath the installed
// folder, never through a link, a file's bytes compared as they come (holes as zeros), then what
// the installed folder holds beyond the pack. The same differences as REC_CompareTrees gives.

#include "records/REC_Tree.h"

namespace platform::archive {
class PackSource;
}

// `installed`: the entry's held folder in the levels folder.
REC_Comparison REC_ComparePack(platform::archive::PackSource& pack, int installed);
