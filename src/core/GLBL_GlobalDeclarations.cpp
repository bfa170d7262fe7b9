/*
 * Defines the program-wide record arrays, counts, paths and search terms, and can return them to
 * their initial values. After GLBL_ClearGlobals the record arrays lack even element 0, which
 * GLBL_ResetArray would put back.
 */
#include "core/GLBL_GlobalDeclarations.h"

RecordArray gAllRecords;
int16_t giAllCount = 0;
RecordArray gResultRecords;
int16_t giResultCount = 0;
RecordArray gListRecords;
int16_t giListCount = 0;

QString gsAppPath;
QString gsFromToDirectory;
QString gsLevelsDirectory;

std::vector<SearchTerm> gSearchTerms;
int16_t giSearchTermCount = 0;

void GLBL_ClearGlobals() {
    gAllRecords.clear();
    giAllCount = 0;
    gResultRecords.clear();
    giResultCount = 0;
    gListRecords.clear();
    giListCount = 0;
    gsAppPath.clear();
    gsFromToDirectory.clear();
    gsLevelsDirectory.clear();
    gSearchTerms.clear();
    giSearchTermCount = 0;
}
