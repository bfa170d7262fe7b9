#include "core/GEN_CatalogReader.h"

#include "core/GLBL_GlobalDeclarations.h"

// Placeholder until the catalog reader lands: an empty catalog.
void GEN_FillAllRecordsArray() {
    giAllCount = 0;
    GLBL_ResetArray(gAllRecords);
}
