#pragma once
// The work of one Install or Uninstall click: the selected entry of the main list, or every entry
// when "All In List" is ticked, each resolved afresh (GEN_ProcessRegistry), checked, and then
// copied into or deleted from the game's levels folder (method "D") or started as its own
// installer program, with the "Continue" box holding the loop until the user's OK. Every step is
// one statement of the click handler's protocol, under the window's trace names.
//
// The resolution of an entry is handed on as one value: the checks, the file routine and, through
// it, the shell operation all work on the folders that resolution opened.

#include "fileops/PackageSafety.h"

#include <vector>

// The main list and its "All In List" box as the click sees them; the window implements it.
class INS_EntryList {
public:
    virtual ~INS_EntryList() = default;
    // The number of lines.
    virtual int count() const = 0;
    // Whether "All In List" is ticked.
    virtual bool allInList() const = 0;
    // Makes line `index` the selected line, and with it the list's current line.
    virtual void selectEntry(int index) = 0;
    // Whether line `index` is the selected line.
    virtual bool isSelected(int index) const = 0;
    // The list's current line, -1 when there is none.
    virtual int currentEntry() const = 0;
};

// What a click leaves for its window to show: the refusals of a run over the whole list, to be
// told together (PKG_ShowRefusals). A single selected entry's refusal is shown at once.
struct INS_ClickReport {
    std::vector<PKG_Refusal> refusals;
};

// Runs the click's loop over `list` for `action`, under the trace name "cmdInstallClick" or
// "cmdUnInstallClick" of the module "frmMainForm".
INS_ClickReport INS_ProcessList(INS_EntryList& list, PKG_Action action);
