#include "check/CHK_CollectionCheck.h"
#include "check/CHK_LevelsFolder.h"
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
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef QUILLMERE_VERSION
#define QUILLMERE_VERSION "unknown"
#endif

namespace {

// The program's window takes no options; these answer a player's or an author's question on the
// terminal and leave, before any window (or display) is needed. Every other argument is left to
// Qt, as always, so they are found wherever they stand.
enum class Answer { None, Version, Help, Check };

struct Request {
    Answer answer = Answer::None;
    QString folder; // for --check: the folder named after it, or empty for the program's own
};

Request askedFor(int argc, char** argv) {
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--version") == 0)
            return {Answer::Version, {}};
        if (std::strcmp(argv[k], "--help") == 0 || std::strcmp(argv[k], "-h") == 0)
            return {Answer::Help, {}};
        if (std::strcmp(argv[k], "--check") == 0) {
            const bool named = k + 1 < argc && argv[k + 1][0] != '-';
            return {Answer::Check, named ? QFile::decodeName(argv[k + 1]) : QString()};
        }
    }
    return {};
}

void print(const QString& text, FILE* stream = stdout) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// A word for a POSIX shell, in single quotes.
QString shellQuoted(const QString& word) {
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

    const QString key =
        QStringLiteral("HKLM\\") + (levels.keyNamed ? levels.subKey : QStringLiteral("<key>"));
    const QString game =
        levels.gamePath.isEmpty() ? QStringLiteral("C:\\Games\\...") : levels.gamePath;
    const QString prefix =
        qEnvironmentVariableIsEmpty("WINEPREFIX")
            ? QString()
            : QStringLiteral("WINEPREFIX=") + shellQuoted(levels.prefix) + QLatin1Char(' ');
    text += QStringLiteral("\nTo set it, with the game's folder as wine names it:\n"
                           "  %1wine reg add %2 /v Path /t REG_SZ /d %3\n"
                           "  %1wineserver -w\n"
                           "wine writes the prefix's registry files, which Quillmere reads, when "
                           "its\nserver ends; wineserver -w waits for that.\n")
                .arg(prefix, shellQuoted(key), shellQuoted(game));
    return text;
}

void printHelp() {
    const QString folder = QCoreApplication::applicationDirPath();
    gsAppPath = folder;
    const QString text =
        QStringLiteral(
            "Usage: quillmere [--check [FOLDER]]\n"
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
            "\n")
            .arg(QStringLiteral(QUILLMERE_VERSION), folder) +
        gameText() +
        QStringLiteral(
            "\n"
            "  --check [FOLDER]  check the collection in FOLDER (else the program's own folder)\n"
            "                    as the program reads it, changing nothing: one line per\n"
            "                    problem, as inputdat.txt:LINE: ..., Quillmere.INI: ...,\n"
            "                    cover.bmp: ... or game: ...; exit 0 when there is none, 1\n"
            "                    with problems, 2 when the collection cannot be read\n"
            "  -h, --help        show this text and exit\n"
            "  --version         show the version and exit\n");
    print(text);
}

int check(const QString& named) {
    const QString folder = named.isEmpty() ? QCoreApplication::applicationDirPath()
                                           : QDir::cleanPath(QFileInfo(named).absoluteFilePath());
    const CHK_Report report = CHK_CheckCollection(folder);
    print(CHK_ReportText(report));
    return CHK_ExitCode(report);
}

// Qt ends a start without a display with an abort and advice to reinstall; a player is told in
// one line instead. A platform named in the environment or on the command line is Qt's to judge.
bool displayNamed(int argc, char** argv) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    for (int k = 1; k < argc; ++k)
        if (std::strcmp(argv[k], "-platform") == 0 || std::strcmp(argv[k], "--platform") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const Request request = askedFor(argc, argv);
    switch (request.answer) {
    case Answer::Version:
        std::fputs("Quillmere " QUILLMERE_VERSION "\n", stdout);
        return 0;
    case Answer::Help: {
        // A core application tells the executable's folder without opening a display.
        QCoreApplication core(argc, argv);
        printHelp();
        return 0;
    }
    case Answer::Check: {
        QCoreApplication core(argc, argv);
        return check(request.folder);
    }
    case Answer::None:
        break;
    }
    if (!displayNamed(argc, argv)) {
        std::fputs("quillmere: no display to show its window on (DISPLAY and WAYLAND_DISPLAY are "
                   "not set); start it in a desktop session (quillmere --help and --check need "
                   "none)\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setWindowIcon(gui::programIcon()); // every window of the program shows it
    UI_InstallWindows();
    Main();
    return QApplication::exec();
}
