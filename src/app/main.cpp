/*
 * Reads the command line and either answers on the terminal or opens the window. The terminal
 * answers use at most a core application, so they work without a display, and their results become
 * the exit status. For the window, a display must be named first; the platform fallback is then
 * prepared, the application made, and the event loop entered after Main.
 */
#include "app/CommandLine.h"
#include "app/PlatformChoice.h"
#include "check/CHK_CollectionCheck.h"
#include "check/CHK_LevelsFolder.h"
#include "check/CHK_VerifyCollection.h"
#include "core/GEN_Main.h"
#include "core/GLBL_GlobalDeclarations.h"
#include "platform/NativePath.h"
#include "platform/gui/ProgramIcon.h"
#include "ui/UI_InstallWindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef QUILLMERE_VERSION
// Has to be a string literal, since it is joined to neighbouring literals at compile time.
#define QUILLMERE_VERSION "unknown"
#endif

namespace {

// Writes the answer on standard output; false when it could not be written whole (a full device,
// a closed pipe), which the exit status then says.
bool print(const QString& text) {
    // Output may sit in the buffer, so a full device can show up only at the flush. The error flag
    // is tested as well, for a write that failed before it.
    std::fputs(text.toLocal8Bit().constData(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    std::fprintf(stderr, "quillmere: cannot write to standard output: %s\n", std::strerror(errno));
    return false;
}

constexpr int kExitCannot = 2; // the command line is wrong, or the answer cannot be given

// A word for a POSIX shell, in single quotes.
QString shellQuoted(const QString& word) {
    // A single quote cannot be escaped inside single quotes, so each one closes the word, adds an
    // escaped quote and opens the word again: it's becomes 'it'\''s'.
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Where the game is looked for, what that gives now, and the commands that set it.
QString gameText() {
    const CHK_Levels levels = CHK_ResolveLevels();
    QString text;
    if (levels.keyNamed)
        text += QStringLiteral("The game's folder is the value \"Path\" of the registry key that "
                               "Quillmere.INI\nnames (PATHKEY):\n"
                               "  HKEY_LOCAL_MACHINE\\%1\n")
                    .arg(levels.subKey);
    else
        text += QStringLiteral("The game's folder is the value \"Path\" of the registry key that "
                               "Quillmere.INI\nnames (PATHKEY, as HKEY_LOCAL_MACHINE\\<key>\\Path; "
                               "now \"%1\", which names none).\n")
                    .arg(levels.pathKey);
    text += QStringLiteral("It is read from the Wine prefix $WINEPREFIX, else ~/.wine (now: %1).\n"
                           "Levels are installed into its folder \"%2\" (LEVELS); Windows "
                           "installers\nare started with wine in that prefix.\n")
                .arg(levels.prefix, levels.levelsName);
    if (levels.problem.isEmpty())
        text += QStringLiteral("Now: the game's folder is %1, so levels go into\n  %2%3\n")
                    .arg(levels.gamePath, levels.levelsFolder,
                         QFileInfo(levels.levelsFolder).isDir()
                             ? QString()
                             : QStringLiteral(" (not there yet; the first Install creates it)"));
    else
        text += QStringLiteral("Now: no levels folder, as %1.\n").arg(levels.problem);

    // Where no key or game folder is known, the command is still printed, with a placeholder for
    // the player to fill in.
    const QString key =
        QStringLiteral("HKLM\\") + (levels.keyNamed ? levels.subKey : QStringLiteral("<key>"));
    const QString game =
        levels.gamePath.isEmpty() ? QStringLiteral("C:\\Games\\...") : levels.gamePath;
    // Goes in front of both commands, so that they act on the prefix described above. With the
    // variable unset or empty nothing is added, as wine then uses its default prefix.
    const QString prefix =
        qEnvironmentVariableIsEmpty("WINEPREFIX")
            ? QString()
            : QStringLiteral("WINEPREFIX=") + shellQuoted(levels.prefix) + QLatin1Char(' ');
    // All three texts are filled in by a single arg call, so a "%2" that happens to be in a
    // folder's name is not taken for a marker.
    text += QStringLiteral("\nTo set it, with the game's folder as wine names it:\n"
                           "  %1wine reg add %2 /v Path /t REG_SZ /d %3\n"
                           "  %1wineserver -w\n"
                           "wine writes the prefix's registry files, which Quillmere reads, when "
                           "its\nserver ends; wineserver -w waits for that.\n")
                .arg(prefix, shellQuoted(key), shellQuoted(game));
    return text;
}

bool printHelp() {
    // Needs the application object that main makes before calling this; the same holds for check
    // and verify when they fall back on the program's folder.
    const QString folder = QCoreApplication::applicationDirPath();
    gsAppPath = folder;
    const QString text =
        CL_UsageLine() + QLatin1Char('\n') +
        QStringLiteral(
            "\n"
            "Quillmere %1 shows a collection of add-on levels as a catalog, searches it, and\n"
            "installs the chosen levels into the game's levels folder or runs an entry's own\n"
            "installer. Start it from its folder or anywhere else.\n"
            "\n"
            "It reads everything beside its own executable, here %2:\n"
            "  inputdat.txt    the catalog\n"
            "  Quillmere.INI   the configuration (caption, backgrounds, PATHKEY, LEVELS)\n"
            "  cover.bmp       the cover picture, and the backgrounds the configuration names\n"
            "  one folder (or installer program) per catalog entry\n"
            "README.txt beside the program tells a collection's author the format.\n"
            "\n")
            .arg(QStringLiteral(QUILLMERE_VERSION), folder) +
        gameText() + QStringLiteral("\nOptions:\n") + CL_OptionsHelp();
    return print(text);
}

int check(const QString& named, bool countGame) {
    // A relative folder is taken from the current directory and tidied: "../Levels/" given in
    // /home/games becomes /home/Levels.
    const QString folder = named.isEmpty() ? QCoreApplication::applicationDirPath()
                                           : QDir::cleanPath(QFileInfo(named).absoluteFilePath());
    const CHK_Report report = CHK_CheckCollection(folder, countGame);
    // An answer that did not reach its reader outranks the result: the exit status is 2 even if
    // the check found nothing.
    if (!print(CHK_ReportText(report)))
        return kExitCannot;
    return CHK_ExitCode(report);
}

int verify(const QString& named) {
    const QString folder = named.isEmpty() ? QCoreApplication::applicationDirPath()
                                           : QDir::cleanPath(QFileInfo(named).absoluteFilePath());
    const CHK_VerifyReport report = CHK_VerifyCollection(folder);
    // As with the check, a failed write replaces the exit code that the report carries.
    if (!print(report.text))
        return kExitCannot;
    return report.exitCode;
}

// Qt ends a start without a display with an abort and advice to reinstall; a player is told in
// one line instead. A platform named in the environment or on the command line is Qt's to judge.
bool displayNamed(const CL_Request& request) {
    // A variable that is set but empty counts as not named.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    return request.platform;
}

} // namespace

int main(int argc, char** argv) {
    // Arguments are decoded as file names, because one may be a folder. The program's own name is
    // left out, as CL_Parse expects.
    QStringList arguments;
    for (int k = 1; k < argc; ++k)
        arguments << QFile::decodeName(argv[k]);
    const CL_Request request = CL_Parse(arguments);
    if (!request.error.isEmpty()) {
        std::fprintf(stderr, "quillmere: %s\n%s\nquillmere --help tells more.\n",
                     request.error.toLocal8Bit().constData(),
                     CL_UsageLine().toLocal8Bit().constData());
        return kExitCannot;
    }
    switch (request.answer) {
    // Needs no application object, since the version is fixed at compile time.
    case CL_Answer::Version:
        return print(QStringLiteral("Quillmere " QUILLMERE_VERSION "\n")) ? 0 : kExitCannot;
    case CL_Answer::Help: {
        // A core application tells the executable's folder without opening a display.
        QCoreApplication core(argc, argv);
        return printHelp() ? 0 : kExitCannot;
    }
    case CL_Answer::Check: {
        QCoreApplication core(argc, argv);
        return check(request.folder, request.game);
    }
    case CL_Answer::Verify: {
        QCoreApplication core(argc, argv);
        return verify(request.folder);
    }
    case CL_Answer::Window:
        break;
    }
    // Checked before QApplication is made, because its constructor would end the program when no
    // platform can start.
    if (!displayNamed(request)) {
        std::fputs("quillmere: no display to show its window on (DISPLAY and WAYLAND_DISPLAY are "
                   "not set); start it in a desktop session (quillmere --help, --check and "
                   "--verify need none)\n",
                   stderr);
        return 1;
    }
    // The order matters. The fallback must be in the environment before QApplication reads it, and
    // the outcome is known only once the application exists. Being declared first, this object
    // also outlives the application.
    PlatformChoice platform(request.platform);
    QApplication app(argc, argv);
    platform.noteOutcome();
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setWindowIcon(gui::programIcon()); // every window of the program shows it
    UI_InstallWindows();
    // Runs before the event loop, which starts on the next line and whose result becomes the exit
    // status.
    Main();
    return QApplication::exec();
}
