// Install and Uninstall: the selected entry of the list, or every entry when "All In List" is
// ticked. Folder entries (method "D") are copied into, or deleted from, the game's levels
// directory; any other entry's installer program is started and the loop waits for the user's OK.
// An entry that must be left alone is refused with a message; a run over the whole list shows its
// refusals together, in one box after the loop.
#include "ui/frmMainForm.h"

#include "config/GEN_ProcessRegistry.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/Protocol.h"
#include "fileops/FILE_FileRoutines.h"
#include "fileops/PackageSafety.h"
#include "platform/Batch.h"
#include "platform/Elements.h"
#include "platform/ProgramStart.h"
#include "platform/RuntimeError.h"
#include "platform/gui/MsgBox.h"
#include "platform/gui/ShellWindows.h"
#include "ui/InstalledMark.h"

#include <QCheckBox>
#include <QScopeGuard>
#include <vector>

namespace {

enum class Direction { Install, Uninstall };

void processList(frmMainForm* form, Direction direction) {
    const bool install = direction == Direction::Install;
    errors::Protocol p(QStringLiteral("frmMainForm"), install
                                                          ? QStringLiteral("cmdInstallClick")
                                                          : QStringLiteral("cmdUnInstallClick"));
    // However the loop ends, also when the error message leaves it halfway, the list shows
    // what is installed now.
    const auto refreshMarks = qScopeGuard([form] { ui::MARK_Refresh(form->lstName); });
    SHELL_InstallWindows();
    const PKG_Action action = install ? PKG_Action::Install : PKG_Action::Uninstall;
    int16_t count = 0;
    int16_t i = 0;
    bool isFolder = false;
    QString commandLine;
    // A run over the whole list answers its refusals once, after the loop; a single selected
    // entry gets its refusal at once.
    std::vector<PKG_Refusal> refusals;
    bool wholeList = false;
    const auto allowed = [&](const CatalogRecord& entry, bool folder) {
        const QString reason = PKG_EntryRefusal(entry, action, folder);
        if (reason.isEmpty())
            return true;
        if (wholeList)
            refusals.push_back({entry.Name, reason});
        else
            PKG_ShowRefusal(entry, action, reason);
        return false;
    };
    p.run([&] {
        p.statement([&] { count = platform::toInt16(form->lstName->count()); });
        for (i = 0; i <= count - 1;) {
            wholeList = p.test([&] { return form->chkAllInList->checkState() == Qt::Checked; });
            if (wholeList)
                p.statement([&] { form->lstName->setCurrentRow(i); });
            if (p.test([&] { return form->lstName->isRowSelected(i); })) {
                p.statement([&] { isFolder = GEN_ProcessRegistry() == QLatin1String("D"); });
                const int64_t current = form->lstName->currentRow() + 1;
                const CatalogRecord entry =
                    current >= 0 && current < static_cast<int64_t>(gListRecords.size())
                        ? platform::element(gListRecords, current)
                        : CatalogRecord{};
                if (isFolder) {
                    if (allowed(entry, true)) {
                        p.statement([&] {
                            if (install)
                                FILE_CopyDirectory(gsFromToDirectory, gsLevelsDirectory);
                            else
                                FILE_DeleteDirectory(gsLevelsDirectory);
                        });
                    }
                } else if (allowed(entry, false)) {
                    p.statement([&] { commandLine = gsFromToDirectory; });
                    p.statement([&] { platform::startProgram(commandLine); });
                    p.statement([&] {
                        MsgBox(install ? QStringLiteral("Click OK when the installation is "
                                                        "complete to install the next file")
                                       : QStringLiteral("Click OK when the un-installation is "
                                                        "complete to un-install the next file"),
                               MB_OK | MB_ICONINFORMATION, QStringLiteral("Continue"));
                    });
                }
            }
            p.statement([&] { i = platform::add16(i, 1); });
        }
    });
    PKG_ShowRefusals(refusals, action);
}

} // namespace

// One click is one batch: its entries read a store written just before it once between them.
void frmMainForm::cmdInstall_Click() {
    const platform::Batch batch;
    processList(this, Direction::Install);
}

void frmMainForm::cmdUninstall_Click() {
    const platform::Batch batch;
    processList(this, Direction::Uninstall);
}
