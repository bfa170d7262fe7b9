#pragma once
// What the list's mark says of each folder entry (install method "D"): installed, incomplete,
// changed since installed, or present without a record of this collection (REC_Mark.h), from the
// entry's install record and its folder in the game's levels folder, worked out by the same
// configuration reads, registry reads and path translation that Install uses, but silently: where
// the configuration or the Wine prefix names no levels folder, nothing is marked and nobody is
// told.
//
// The answers are looked up when first asked for (the list asks only for the lines it shows) and
// kept until the next refresh; the levels folder itself is worked out once per refresh.

#include "config/GEN_ProcessRegistry.h"
#include "records/REC_Mark.h"
#include "records/REC_Store.h"

#include <QHash>
#include <QString>
#include <memory>

struct CatalogRecord;

class CInstalledMarks {
public:
    // Forgets every answer and the levels folder; the next question looks them up afresh.
    void refresh();

    // What the entry's mark says (None for an entry without a folder or a record, and for
    // every entry that is not a folder entry).
    REC_MarkState markOf(const CatalogRecord& entry);
    // Whether the mark says installed.
    bool isInstalled(const CatalogRecord& entry) {
        return markOf(entry) == REC_MarkState::Installed;
    }
    // The entry's folder on disk (its native path) when one stands there, else the empty text.
    QString folderOf(const CatalogRecord& entry);
    // The Verify of the entry: its title and the lines of its report, for a message box.
    struct Verification {
        bool matches = false;
        QString text;
    };
    Verification verify(const CatalogRecord& entry);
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
    struct Answer {
        REC_MarkState mark = REC_MarkState::None;
        QString folder;
    };
    const Levels& levels();
    const Answer& answerFor(const CatalogRecord& entry);
    Answer lookUp(const QString& package);
    // The entry's folder beside the program, held (-1 when it cannot be opened).
    int packFolder(const QString& package);

    bool mResolved = false;
    Levels mLevels;
    std::unique_ptr<REC_Store> mStore; // the levels folder's records
    QHash<QString, Answer> mAnswers;   // by Package
    int mLookups = 0;
    int mResolutions = 0;
};

// The program's one set of marks.
CInstalledMarks& INS_InstalledMarks();
