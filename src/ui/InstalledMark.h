#pragma once
// How the main list shows that a folder entry is installed: a small tick before its name and a
// tooltip naming its folder. Every other line gets a clear picture of the same size, so that the
// names stay aligned.

#include <QIcon>
#include <QSize>
#include <QVariant>

struct CatalogRecord;
class NameListBox;

namespace ui {

constexpr int kMarkPixels = 12;

// The size of the mark, for the list's icon size.
QSize MARK_IconSize();
// The tick, or the clear picture of the same size.
QIcon MARK_Icon(bool installed);
// The line's decoration: the tick for an installed entry, else the clear picture.
QIcon MARK_Decoration(const CatalogRecord& entry);
// "Installed in <folder>" for an installed entry (a very long folder shortened in the middle),
// else nothing. The text is escaped, so a folder name is never taken for markup.
QVariant MARK_ToolTip(const CatalogRecord& entry);
// What a screen reader says of the line: "installed in <folder>" for an installed entry (a very
// long folder cut in the middle, control characters shown as symbols), else nothing.
QVariant MARK_AccessibleDescription(const CatalogRecord& entry);
// What a screen reader reads as the line itself: the entry's name and its state, as in
// "Castle Run, installed in Levels\Castle" (the levels folder as LEVELS names it, then the
// entry's folder there); the name alone for an entry with no state to tell. The one place that
// puts the mark into words for the list's lines.
QString MARK_SpokenLine(const CatalogRecord& entry);

// Marks the lines of the main list: line i is entry i + 1 of gListRecords, the entry Install and
// Uninstall act on for it. The marks are looked up afresh whenever the list is filled.
void MARK_Attach(NameListBox* list);
// Looks the marks up afresh and shows them, after the folders may have changed.
void MARK_Refresh(NameListBox* list);

} // namespace ui
