#pragma once
// How the main list shows what stands of a folder entry in the levels folder: a small mark before
// its name, one picture for each state (installed: a tick; incomplete: a half-filled ring;
// changed since installed: a tick struck through; present, not installed from this collection: a
// hollow square), and a tooltip and a screen reader's description saying the state and naming the
// folder. Every other line gets a clear picture of the same size, so that the names stay aligned.

#include "records/REC_Mark.h"

#include <QIcon>
#include <QSize>
#include <QVariant>

struct CatalogRecord;
class NameListBox;

namespace ui {

constexpr int kMarkPixels = 12;

// The size of the mark, for the list's icon size.
QSize MARK_IconSize();
// The state's picture (the clear one for None).
QIcon MARK_Icon(REC_MarkState state);
// The line's decoration: the picture of the entry's state.
QIcon MARK_Decoration(const CatalogRecord& entry);
// The state and the folder: "Installed in <folder>", "Incomplete in <folder>: Install again to
// finish", "Changed since installed in <folder>", "Present in <folder>, not installed from this
// collection" (a very long folder shortened in the middle), else nothing. The text is escaped, so
// a folder name is never taken for markup.
QVariant MARK_ToolTip(const CatalogRecord& entry);
// What a screen reader says of the line: the tooltip's words in lower case ("installed in
// <folder>", ...; a very long folder cut in the middle, control characters shown as symbols),
// else nothing.
QVariant MARK_AccessibleDescription(const CatalogRecord& entry);
// What a screen reader reads as the line itself: the entry's name and its state, as in
// "Castle Run, installed in Levels\Castle" or "Castle Run, changed since installed in
// Levels\Castle" (the levels folder as LEVELS names it, then the entry's folder there; each of
// the four states in the tooltip's words); the name alone for an entry with no state to tell. The
// one place that puts the mark into words for the list's lines.
QString MARK_SpokenLine(const CatalogRecord& entry);

// Marks the lines of the main list: line i is entry i + 1 of gListRecords, the entry Install and
// Uninstall act on for it. The marks are looked up afresh whenever the list is filled.
void MARK_Attach(NameListBox* list);
// Looks the marks up afresh and shows them, after the folders may have changed.
void MARK_Refresh(NameListBox* list);

// The Verify of line `row`'s entry in a message box titled "Verify".
void MARK_VerifyLine(NameListBox* list, int row);

} // namespace ui
