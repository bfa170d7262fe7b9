#pragma once
// The names of a pack's items as the game's side (Windows, under Wine) must hold them, and the
// place of an archive's entry beneath the pack's folder. Nothing here touches a file: the rules
// take text and give the names to write, or the reason an entry is refused.

#include <QString>
#include <QStringList>

namespace platform::archive {

// Why the one name `name` (no separator in it) cannot be held by Windows: a character it does
// not allow (< > : " | ? * and the control characters), a trailing space or dot (which Windows
// drops), a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension),
// or a name longer than 255 characters. Empty when Windows can hold it.
QString windowsNameProblem(const QString& name);

// An entry's name split into the names of its folders and its own, "/" and "\" both separating
// them, "." and empty names dropped; the reason it is refused when it climbs with "..", is an
// absolute path or begins with a drive letter, holds a name Windows cannot hold, or is longer
// than Windows allows. An entry that comes to the pack's folder itself gives an empty list and
// no reason.
QStringList entryNames(const QString& name, QString& reason);

// The place a symbolic link's text leads to, from the folder `linkFolder` (the names of the
// folders above the link, beneath the pack's folder): empty when it lies inside the pack's folder,
// else the reason. Only a link that first climbs (leading "..", never above the pack's folder)
// and then names items going down is inside, so that a chain of such links never leads out.
QString linkTargetProblem(const QStringList& linkFolder, const QString& target);

} // namespace platform::archive
