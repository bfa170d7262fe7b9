#pragma once
// Verify of one installed entry: its folder in the levels folder compared with its pack beside
// the program, byte for byte, and its record's word on whether the install finished. Nothing is
// written.

#include "records/REC_Tree.h"

#include <QString>
#include <QStringList>

class REC_Store;
namespace platform::archive {
class PackSource;
}

struct REC_Verdict {
    QString package;
    bool incomplete = false;    // the record says an Install or Uninstall did not finish
    bool folderMissing = false; // a record, but no folder under the entry's name
    QString folder;             // the entry's folder, for the line that says it is missing
    REC_Comparison comparison;
    bool unreadable() const { return comparison.error != 0; }
    bool matches() const {
        return !incomplete && !folderMissing && !unreadable() && comparison.differences.empty();
    }
};

// Whether there is anything to verify (a folder under the entry's name or a record), and if so
// the verdict. `levels` and `pack` are held folders (`pack` -1 when it cannot be opened); a pack
// that is an archive comes as `archive` instead (REC_PackCompare.h).
bool REC_VerifyEntry(REC_Store& store, const QString& package, int levels, int pack,
                     REC_Verdict& verdict, platform::archive::PackSource* archive = nullptr);

// The verdict's lines: "Package: missing FILE", "Package: changed FILE", "Package: extra FILE",
// "Package: incomplete", or why it could not be compared.
QStringList REC_VerdictLines(const REC_Verdict& verdict);
