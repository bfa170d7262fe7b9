#pragma once
// Which folder entries of the list are installed: an entry with install method "D" whose folder
// is present in the game's levels folder, worked out by the same configuration reads, registry
// reads and path translation that Install uses, but silently: where the configuration or the
// Wine prefix names no levels folder, nothing counts as installed and nobody is told.
//
// The answers are looked up when first asked for (the list asks only for the lines it shows) and
// kept until the next refresh; the levels folder itself is worked out once per refresh.

#include "config/GEN_ProcessRegistry.h"

#include <QHash>
#include <QString>

struct CatalogRecord;

class CInstalledMarks {
public:
    // Forgets every answer and the levels folder; the next question looks them up afresh.
    void refresh();

    // Whether the entry is a folder entry whose folder lies in the levels folder.
    bool isInstalled(const CatalogRecord& entry);
    // The entry's folder on disk (its native path) when it is installed, else the empty text.
    QString folderOf(const CatalogRecord& entry);
    // The levels folder as the LEVELS setting names it ("Levels", "Data\Levels"), once an entry
    // has been found installed; else the empty text.
    QString levelsName() const { return mLevels.known ? mLevels.resolution.levels : QString(); }

    // Folders looked up on disk, and levels folders worked out, since the last refresh.
    int lookupCount() const { return mLookups; }
    int resolutionCount() const { return mResolutions; }

private:
    // The resolution that found the levels folder, with its folders held; `known` is false when
    // there is none to look in.
    struct Levels {
        bool known = false;
        GEN_Resolution resolution;
    };
    const Levels& levels();
    QString lookUp(const QString& package);

    bool mResolved = false;
    Levels mLevels;
    QHash<QString, QString> mFolders; // by Package: the installed folder, or empty
    int mLookups = 0;
    int mResolutions = 0;
};

// The program's one set of marks.
CInstalledMarks& INS_InstalledMarks();
