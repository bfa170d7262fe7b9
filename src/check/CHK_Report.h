#pragma once
// What a check of a collection found: one problem per line of its report, each naming the file
// it lies in and, for the catalog, the line ("inputdat.txt:12: ..."), a path in an entry's pack
// ("FrostSpire/level.map: ..."), or the game's side ("game: ..."). A warning is a doubtful thing
// that breaks no install; it is told as "warning:" and counted apart.

#include "check/CHK_LevelsFolder.h"

#include <QString>
#include <vector>

struct CHK_Problem {
    QString place; // "inputdat.txt", "Quillmere.INI", "cover.bmp", "Package/path", "game"
    int line = 0;  // the catalog line it begins on, counted from 1; 0 for none
    QString text;
    int entryLine = 0; // for a problem inside a pack: the line of the entry that names the pack
    bool warning = false;
};

struct CHK_Report {
    QString folder;          // the collection's folder, as a native path
    bool unreadable = false; // the folder or its catalog could not be read at all
    int entries = 0; // entries as the program's reader groups them (a last incomplete one too)
    std::vector<CHK_Problem> problems;
    CHK_Levels levels;
    bool gameCounted = false; // the game's side counts as problems (--check --game)

    void add(const QString& place, int line, const QString& text) {
        problems.push_back({place, line, text, 0, false});
    }
    void warn(const QString& place, int line, const QString& text) {
        problems.push_back({place, line, text, 0, true});
    }
    // A problem of the entry on catalog line `anchor` told by a path of its pack.
    void addFor(int anchor, const QString& place, const QString& text, bool warning = false) {
        problems.push_back({place, 0, text, anchor, warning});
    }
    std::size_t warnings() const {
        std::size_t count = 0;
        for (const CHK_Problem& problem : problems)
            count += problem.warning ? 1 : 0;
        return count;
    }
};

// "inputdat.txt:12: text", or "Quillmere.INI: text" where no line applies; "warning: " before
// the text of a warning.
QString CHK_ProblemLine(const CHK_Problem& problem);
