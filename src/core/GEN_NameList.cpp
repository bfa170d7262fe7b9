/*
 * Asks whichever list is installed at each call, keeping no index itself.
 */
#include "core/GEN_NameList.h"

int GEN_NameListIndex() {
    const GEN_NameList* list = GEN_InstalledNameList();
    return list ? list->currentLine() : -1;
}
