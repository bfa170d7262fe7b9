#include "ui/frmSearchCriteria.h"

namespace {
frmSearchCriteria* gSearchForm = nullptr;
}

frmSearchCriteria* frmSearchCriteria::instance() {
    if (!gSearchForm) {
        gSearchForm = new frmSearchCriteria();
        gSearchForm->Form_Load();
    }
    return gSearchForm;
}

bool frmSearchCriteria::isLoaded() {
    return gSearchForm != nullptr;
}

void frmSearchCriteria::unload() {
    if (gSearchForm) {
        frmSearchCriteria* f = gSearchForm;
        gSearchForm = nullptr;
        delete f;
    }
}

frmSearchCriteria::frmSearchCriteria() : QDialog(nullptr) {}

frmSearchCriteria::~frmSearchCriteria() {
    if (gSearchForm == this)
        gSearchForm = nullptr;
}

void frmSearchCriteria::Form_Load() {}
void frmSearchCriteria::cmdApplyFilter_Click() {}
void frmSearchCriteria::cmdClear_Click() {}
void frmSearchCriteria::cmdCloseForm_Click() {}
