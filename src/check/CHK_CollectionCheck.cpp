/*
 * Runs the checks of one collection into a CHK_Report, then turns that report into text and an
 * exit code. The checks find the collection through the global gsAppPath, which is changed for the
 * length of the run, so two runs must not overlap. The text and the exit code both work from the
 * finished report, and both keep warnings apart from problems.
 */
#include "check/CHK_CollectionCheck.h"

#include "check/CHK_CatalogCheck.h"
#include "check/CHK_ConfigCheck.h"
#include "core/GLBL_GlobalDeclarations.h"

#include <QFileInfo>

// A line of 0 means the problem belongs to the place as a whole, so the number is left out:
// "inputdat.txt:12: ..." against "inputdat.txt: ...".
QString CHK_ProblemLine(const CHK_Problem& problem) {
    const QString text =
        problem.warning ? QStringLiteral("warning: ") + problem.text : problem.text;
    return problem.line > 0
               ? QStringLiteral("%1:%2: %3").arg(problem.place, QString::number(problem.line), text)
               : QStringLiteral("%1: %2").arg(problem.place, text);
}

CHK_Report CHK_CheckCollection(const QString& folder, bool countGame) {
    CHK_Report report;
    report.folder = folder;
    report.gameCounted = countGame;
    if (!QFileInfo(folder).isDir()) {
        report.unreadable = true;
        report.add(folder, 0, QStringLiteral("no such folder"));
        return report;
    }
    // The program finds every file through its folder, without a trailing separator; the
    // program's own folder comes back however the check ends.
    struct Restore {
        // The initializer copies gsAppPath when `restore` is constructed, so this must stay ahead
        // of the assignment below; the destructor then puts the old value back on a return or an
        // exception alike.
        QString folder = gsAppPath;
        ~Restore() { gsAppPath = folder; }
    } restore;
    gsAppPath = folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
    CHK_CheckCatalog(report);
    CHK_CheckConfiguration(report);
    report.levels = CHK_ResolveLevels();
    // Without countGame the problem stays in report.levels alone: CHK_ReportText shows it as a
    // note, and the exit code is not touched by it.
    if (countGame && !report.levels.problem.isEmpty())
        report.add(QStringLiteral("game"), 0, report.levels.problem);
    return report;
}

QString CHK_ReportText(const CHK_Report& report) {
    QString text;
    for (const CHK_Problem& problem : report.problems)
        text += CHK_ProblemLine(problem) + QLatin1Char('\n');
    if (!report.problems.empty())
        text += QLatin1Char('\n');
    // An unreadable catalog alone does not end the text here: when a path key was found, the game
    // and levels folders are still worth showing.
    if (report.unreadable && report.entries == 0 && report.levels.pathKey.isEmpty()) {
        text += QStringLiteral("The collection in %1 could not be read.\n").arg(report.folder);
        return text;
    }
    text += QStringLiteral("Collection %1: %2 %3.\n")
                .arg(report.folder, QString::number(report.entries),
                     report.entries == 1 ? QStringLiteral("entry") : QStringLiteral("entries"));
    const CHK_Levels& levels = report.levels;
    if (levels.keyNamed)
        text += QStringLiteral("Game folder: the value \"Path\" of HKEY_LOCAL_MACHINE\\%1 in the "
                               "Wine prefix %2")
                    .arg(levels.subKey, levels.prefix);
    else
        text += QStringLiteral("Game folder: PATHKEY names no registry key");
    if (!levels.gamePath.isEmpty())
        text += QStringLiteral(": %1").arg(levels.gamePath);
    text += QStringLiteral(".\n");
    if (levels.problem.isEmpty())
        text += QStringLiteral("Levels folder: %1%2.\n")
                    .arg(levels.levelsFolder,
                         QFileInfo(levels.levelsFolder).isDir()
                             ? QString()
                             : QStringLiteral(" (not there yet; the first Install creates it)"));
    else if (report.gameCounted)
        text += QStringLiteral("Levels folder: none, as %1.\n").arg(levels.problem);
    else
        text += QStringLiteral("Levels folder: none, as %1 (a note, not counted; --check --game "
                               "counts the game's side).\n")
                    .arg(levels.problem);
    // Warnings are in report.problems too, so they are taken off: three items with one warning
    // give "2 problems, 1 warning".
    const std::size_t warnings = report.warnings();
    const std::size_t count = report.problems.size() - warnings;
    QString summary = count == 0   ? QStringLiteral("No problems found")
                      : count == 1 ? QStringLiteral("1 problem")
                                   : QStringLiteral("%1 problems").arg(QString::number(count));
    if (warnings > 0)
        summary += warnings == 1 ? QStringLiteral(", 1 warning")
                                 : QStringLiteral(", %1 warnings").arg(QString::number(warnings));
    return text + summary + QStringLiteral(".\n");
}

// Unreadable is tested first because it also adds a problem, which would otherwise give 1.
// Warnings alone give 0.
int CHK_ExitCode(const CHK_Report& report) {
    if (report.unreadable)
        return 2;
    return report.problems.size() == report.warnings() ? 0 : 1;
}
