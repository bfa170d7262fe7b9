#pragma once
// What Install would copy or start for one catalog entry, looked at before a player meets it: a
// pack (the entry's folder) that holds no file, names in it that differ only in letter case (the
// game under Wine sees one of them) or that Windows cannot hold, and an installer that is empty
// or that neither wine nor this system can start. A pack's problems are told by its own paths
// ("Package/path: ..."), anchored at the catalog line of the entry, so the report keeps the
// catalog's order.

#include <QString>
#include <vector>

struct CHK_Report;

// One name in a pack: its path below the pack's top, '/' between components, and whether it is a
// folder.
struct CHK_PackName {
    QString path;
    bool folder = false;
};

// Reports the pack's names: the empty pack, names that clash without regard to case, names
// Windows cannot hold. Works on the list alone, whatever the pack was read from (a folder, an
// archive). `package` is the entry's Package as the catalog spells it; `line` its catalog line.
void CHK_CheckPackNames(const QString& package, int line, const std::vector<CHK_PackName>& names,
                        CHK_Report& report);

// The names of the folder `nativeFolder`, every level down, without following links, in a stable
// order (by path).
std::vector<CHK_PackName> CHK_ListPackFolder(const QString& nativeFolder);

// The installer file at `nativeFile` as Install would start it: a Windows program goes to wine,
// anything else is started as a program of this system.
void CHK_CheckInstaller(const QString& package, int line, const QString& nativeFile,
                        CHK_Report& report);
