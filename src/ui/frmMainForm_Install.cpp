// Install and Uninstall: the selected entry of the list, or every entry when "All In List" is
// ticked. Folder entries (method "D") are copied into, or deleted from, the game's levels
// directory; any other entry's installer program is started and the loop waits for the user's OK.
#include "ui/frmMainForm.h"

#include "config/GEN_ProcessRegistry.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/Protocol.h"
#include "fileops/FILE_FileRoutines.h"
#include "fileops/PackageSafety.h"
#include "platform/ProgramStart.h"
#include "platform/RuntimeError.h"
#include "platform/gui/MsgBox.h"
#include "platform/gui/ShellWindows.h"
#include "ui/InstalledMark.h"

#include <QCheckBox>
#include <QListWidget>
#include <QScopeGuard>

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
    p.run([&] {
        p.statement([&] { count = platform::toInt16(form->lstName->count()); });
        for (i = 0; i <= count - 1;) {
            if (p.test([&] { return form->chkAllInList->checkState() == Qt::Checked; }))
                p.statement([&] { form->lstName->setCurrentRow(i); });
            if (p.test([&] { return form->lstName->isRowSelected(i); })) {
                p.statement([&] { isFolder = GEN_ProcessRegistry() == QLatin1String("D"); });
                const CatalogRecord entry =
                    form->lstName->currentRow() + 1 < static_cast<int>(gListRecords.size())
                        ? gListRecords[static_cast<std::size_t>(form->lstName->currentRow() + 1)]
                        : CatalogRecord{};
                if (isFolder) {
                    if (PKG_EntryAllowed(entry, action, true)) {
                        p.statement([&] {
                            if (install)
                                FILE_CopyDirectory(gsFromToDirectory, gsLevelsDirectory);
                            else
                                FILE_DeleteDirectory(gsLevelsDirectory);
                        });
                    }
                } else if (PKG_EntryAllowed(entry, action, false)) {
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
}

} // namespace

void frmMainForm::cmdInstall_Click() {
    processList(this, Direction::Install);
}

void frmMainForm::cmdUninstall_Click() {
    processList(this, Direction::Uninstall);
}
