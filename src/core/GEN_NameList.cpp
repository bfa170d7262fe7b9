#include "core/GEN_NameList.h"

namespace {
GEN_NameList* gNameList = nullptr;
}

void GEN_InstallNameList(GEN_NameList* list) {
    gNameList = list;
}

GEN_NameList* GEN_InstalledNameList() {
    return gNameList;
}

int GEN_NameListIndex() {
    return gNameList ? gNameList->currentLine() : -1;
}
