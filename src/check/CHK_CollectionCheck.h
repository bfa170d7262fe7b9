#pragma once
// `quillmere --check [FOLDER]`: the whole check of one collection folder (its catalog, its
// configuration and pictures, and the game folder that the current Wine prefix gives for it), and
// the report as the terminal shows it. Nothing on disk is changed; no display is needed.

#include "check/CHK_Report.h"

#include <QString>

// Checks the collection in `folder` (a native path). The program's folder gsAppPath is set to it
// while the check runs and restored afterwards. The game's side (the registry key in the current
// Wine prefix, the game's folder) is a problem only with `countGame`; else it is told as a note,
// so that an author's machine without the game checks a clean collection clean.
CHK_Report CHK_CheckCollection(const QString& folder, bool countGame = false);

// The report: one line per problem, then what was checked and where the levels go.
QString CHK_ReportText(const CHK_Report& report);

// 0 when nothing (or warnings alone) was found, 1 with problems, 2 when the collection could not be
// read.
int CHK_ExitCode(const CHK_Report& report);
