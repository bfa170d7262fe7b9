#include "core/GEN_Main.h"
#include "platform/NativePath.h"
#include "platform/gui/ProgramIcon.h"
#include "ui/UI_InstallWindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#ifndef QUILLMERE_VERSION
#define QUILLMERE_VERSION "unknown"
#endif

namespace {

// The program takes no options; these two only answer a player's question and leave, before any
// window (or display) is needed. Every other argument is left to Qt, as always.
enum class Answer { None, Version, Help };

Answer askedFor(int argc, char** argv) {
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--version") == 0)
            return Answer::Version;
        if (std::strcmp(argv[k], "--help") == 0)
            return Answer::Help;
    }
    return Answer::None;
}

void printHelp(int argc, char** argv) {
    // A core application tells the executable's folder without opening a display.
    QCoreApplication core(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    const QString text =
        QStringLiteral(
            "Usage: quillmere\n"
            "\n"
            "Quillmere %1 shows a collection of add-on levels as a catalog, searches it, and\n"
            "installs the chosen levels into the game's levels folder or runs an entry's own\n"
            "installer. It takes no options; start it from its folder or anywhere else.\n"
            "\n"
            "It reads everything beside its own executable, here %2:\n"
            "  inputdat.txt    the catalog\n"
            "  Quillmere.INI   the configuration (caption, backgrounds, PATHKEY, LEVELS)\n"
            "  cover.bmp       the cover picture, and the backgrounds the configuration names\n"
            "  one folder (or installer program) per catalog entry\n"
            "\n"
            "The game's folder is the registry value that PATHKEY names, read from the Wine\n"
            "prefix $WINEPREFIX, else ~/.wine (now: %3). Levels are installed into its\n"
            "LEVELS folder; Windows installers are started with wine in that prefix.\n"
            "\n"
            "  --help      show this text and exit\n"
            "  --version   show the version and exit\n")
            .arg(QStringLiteral(QUILLMERE_VERSION), folder, platform::winePrefix());
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

} // namespace

int main(int argc, char** argv) {
    switch (askedFor(argc, argv)) {
    case Answer::Version:
        std::fputs("Quillmere " QUILLMERE_VERSION "\n", stdout);
        return 0;
    case Answer::Help:
        printHelp(argc, argv);
        return 0;
    case Answer::None:
        break;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setWindowIcon(gui::programIcon()); // every window of the program shows it
    UI_InstallWindows();
    Main();
    return QApplication::exec();
}
