/*
 * Walks the list by index and takes each selected line through the same order of steps: resolve,
 * find its catalogue record, ask for a refusal, then act. The resolving step comes first because
 * the checks and actions read what it leaves in `resolution` and in the shared paths
 * gsFromToDirectory and gsLevelsDirectory. A refusal skips only the entry concerned, and the loop
 * goes on to the next line.
 */
#include "fileops/INS_InstallFlow.h"

#include "config/GEN_ProcessRegistry.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "errors/Protocol.h"
#include "fileops/FILE_FileRoutines.h"
#include "platform/Batch.h"
#include "platform/Elements.h"
#include "platform/ProgramStart.h"
#include "platform/RuntimeError.h"
#include "platform/gui/MsgBox.h"
#include "platform/gui/ShellWindows.h"

INS_ClickReport INS_ProcessList(INS_EntryList& list, PKG_Action action) {
    const bool install = action == PKG_Action::Install;
    errors::Protocol p(QStringLiteral("frmMainForm"), install
                                                          ? QStringLiteral("cmdInstallClick")
                                                          : QStringLiteral("cmdUnInstallClick"));
    SHELL_InstallWindows();
    // The click is one batch: its entries read a store written just before it once between them.
    const platform::Batch batch;
    INS_ClickReport report;
    int16_t count = 0;
    int16_t i = 0;
    bool isFolder = false;
    QString commandLine;
    GEN_Resolution resolution;
    // A run over the whole list answers its refusals once, after the loop; a single selected
    // entry gets its refusal at once.
    bool wholeList = false;
    // An empty reason means go ahead. `wholeList` is captured by reference, so the value set in
    // the current pass decides whether a refusal is collected or shown.
    const auto allowed = [&](const CatalogRecord& entry, const QString& reason) {
        if (reason.isEmpty())
            return true;
        if (wholeList)
            report.refusals.push_back({entry.Name, reason});
        else
            PKG_ShowRefusal(entry, action, reason);
        return false;
    };
    p.run([&] {
        // Taken once, before the loop: an empty list gives the bound -1 and no pass runs.
        p.statement([&] { count = platform::toInt16(list.count()); });
        for (i = 0; i <= count - 1;) {
            // Read again for each line, so a change of the box during a run counts from the next
            // line on.
            wholeList = p.test([&] { return list.allInList(); });
            // Selecting the line makes the test below succeed and moves the current line, from
            // which the record is found.
            if (wholeList)
                p.statement([&] { list.selectEntry(i); });
            if (p.test([&] { return list.isSelected(i); })) {
                p.statement(
                    [&] { isFolder = GEN_ProcessRegistry(resolution) == QLatin1String("D"); });
                const int64_t current = list.currentEntry() + 1;
                const CatalogRecord entry =
                    current >= 0 && current < static_cast<int64_t>(gListRecords.size())
                        ? platform::element(gListRecords, current)
                        : CatalogRecord{};
                if (isFolder) {
                    if (allowed(entry, PKG_FolderRefusal(entry, action, resolution))) {
                        p.statement([&] {
                            if (install)
                                FILE_CopyDirectory(gsFromToDirectory, gsLevelsDirectory,
                                                   resolution.folders);
                            else
                                FILE_DeleteDirectory(gsLevelsDirectory, resolution.folders);
                        });
                    }
                } else if (allowed(entry, PKG_StartRefusal(entry, gsFromToDirectory))) {
                    p.statement([&] { commandLine = gsFromToDirectory; });
                    p.statement([&] { platform::startProgram(commandLine); });
                    // The box also follows the last or only entry, since nothing here looks ahead
                    // for another.
                    p.statement([&] {
                        MsgBox(install ? QStringLiteral("Click OK when the installation is "
                                                        "complete to install the next file")
                                       : QStringLiteral("Click OK when the un-installation is "
                                                        "complete to un-install the next file"),
                               MB_OK | MB_ICONINFORMATION, QStringLiteral("Continue"));
                    });
                }
            }
            // Stays within 16 bits: with the largest count, 32767, the last pass takes i from
            // 32766 to 32767 and the loop ends.
            p.statement([&] { i = platform::add16(i, 1); });
        }
    });
    return report;
}
