#pragma once
// The checks that stand before every install, uninstall and installer start: a catalog entry may
// only ever touch its own folder in the levels directory, and only its own file beside the
// program. A refused entry gets a message that names it and the reason; nothing on disk changes.

#include <QString>
#include <vector>

struct CatalogRecord;
namespace platform {
class BoundFolder;
}
struct GEN_Resolution;

enum class PKG_Action { Install, Uninstall };

// Why a Package may not be used (empty, holding a control character such as a NUL or a wildcard,
// absolute, drive-qualified, climbing out with ".."), or the empty text when it may.
QString PKG_PackageProblem(const QString& package);

// Why the levels folder of a resolution may not be copied into or deleted from (the game path
// was empty (no Wine prefix, or nothing at PATHKEY), a share or device path, on a drive the
// prefix lacks, passing through a link out of its drive, or missing for an install; the
// resolution did not finish; a control character in a folder's name; the levels folder not
// strictly inside the game folder; the entry's folder outside the levels folder or a link), or
// the empty text. The checks look at the folders the resolution opened, the same ones the copy
// and the delete then work on, and name them in the reason by the resolution's texts. Where a
// check cannot decide, the entry is refused. Values shown in the reason are cut to a readable
// length.
QString PKG_LevelsProblem(const GEN_Resolution& resolution, PKG_Action action);

// The native path of the entry's folder beneath the held levels folder when it is a folder of
// its own there (not a link), else the empty text.
QString PKG_InstalledFolder(const platform::BoundFolder& levels, const QString& package);

// Why a folder entry cannot be installed from beside the program: its folder is not there (the
// reason names the whole folder), or the empty text.
QString PKG_PackFolderProblem(const GEN_Resolution& resolution);

// Why the entry's installer program cannot be started (a Windows program with no wine
// installed), or the empty text. A missing installer is left to the start, which reports it.
QString PKG_StartProblem(const QString& program);

// The whole check for one entry: for the copy or the delete of method "D" on the folders of its
// resolution, and for the start of `program`, its installer. Why the entry must be left alone,
// or the empty text when it may go on.
QString PKG_FolderRefusal(const CatalogRecord& entry, PKG_Action action,
                          const GEN_Resolution& resolution);
QString PKG_StartRefusal(const CatalogRecord& entry, const QString& program);

// Shows the refusal of one entry in its own box ("Install Refused" / "Uninstall Refused").
void PKG_ShowRefusal(const CatalogRecord& entry, PKG_Action action, const QString& reason);

// One refused entry of a run over the whole list: its name and why.
struct PKG_Refusal {
    QString name;
    QString reason;
};

// Shows the refusals of a run over the whole list in one box: how many, then each reason once,
// followed by the entries it concerns, names and reasons cut to a readable length and the whole
// bounded so that the box fits a small screen (PackageRefusals.cpp). Nothing for an empty list.
void PKG_ShowRefusals(const std::vector<PKG_Refusal>& refusals, PKG_Action action);
