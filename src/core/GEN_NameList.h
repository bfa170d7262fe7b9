#pragma once
// The main window's list lstName and its seven detail boxes as the logic reaches them: the record
// views fill them, the levels resolution reads the list's current line. The windows lie above the
// logic, so the main window installs its list here when the program starts.

#include "core/GLBL_GlobalDeclarations.h"
#include "platform/Installed.h"

class GEN_NameList {
public:
    virtual ~GEN_NameList() = default;
    // Removes every line.
    virtual void clearLines() = 0;
    // Sets the seven detail boxes to the empty text.
    virtual void clearDetails() = 0;
    // Appends the names of entries 1..count of `records` as lines, in order (line i shows entry
    // i + 1). The list keeps its own copy of the array, which shares the records until one of the
    // two is changed, so the lines stay as filled whatever happens to `records` afterwards.
    virtual void appendLines(const RecordArray& records, int count) = 0;
    // Selects a line by program, which raises the list's click as a user's click does.
    virtual void selectLine(int index) = 0;
    // The selected line (ListIndex), -1 when none is selected.
    virtual int currentLine() const = 0;
};

// Makes `list` the main list the logic fills and reads (nullptr: none).
inline void GEN_InstallNameList(GEN_NameList* list) {
    platform::Installed<GEN_NameList>::install(list);
}
inline GEN_NameList* GEN_InstalledNameList() {
    return platform::Installed<GEN_NameList>::get();
}
// The main list's selected line: -1 when none is selected, or when no list is installed.
int GEN_NameListIndex();
