// Install and Uninstall: the click's work is the install flow's (fileops/INS_InstallFlow.h); the
// window hands it the list as the user left it and shows what it reports: the refusals of a run
// over the whole list in one box, and the installed marks as they are now.
#include "ui/frmMainForm.h"

#include "fileops/INS_InstallFlow.h"
#include "ui/InstalledMark.h"

#include <QCheckBox>
#include <QScopeGuard>

namespace {

// The main list and "All In List", as the install flow reads and moves them.
class MainListChoice final : public INS_EntryList {
public:
    explicit MainListChoice(frmMainForm* form) : mForm(form) {}
    int count() const override { return mForm->lstName->count(); }
    bool allInList() const override { return mForm->chkAllInList->checkState() == Qt::Checked; }
    void selectEntry(int index) override { mForm->lstName->setCurrentRow(index); }
    bool isSelected(int index) const override { return mForm->lstName->isRowSelected(index); }
    int currentEntry() const override { return mForm->lstName->currentRow(); }

private:
    frmMainForm* mForm;
};

void runClick(frmMainForm* form, PKG_Action action) {
    // However the loop ends, also when the error message leaves it halfway, the list shows
    // what is installed now.
    const auto refreshMarks = qScopeGuard([form] { ui::MARK_Refresh(form->lstName); });
    MainListChoice list(form);
    const INS_ClickReport report = INS_ProcessList(list, action);
    PKG_ShowRefusals(report.refusals, action);
}

} // namespace

void frmMainForm::cmdInstall_Click() {
    runClick(this, PKG_Action::Install);
}

void frmMainForm::cmdUninstall_Click() {
    runClick(this, PKG_Action::Uninstall);
}
