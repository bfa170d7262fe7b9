// The program's start, as src/app/main.cpp does it, ending as soon as the event loop has nothing
// left to do after the main window was shown: the load done, the list filled, the first entry
// shown and the window painted. The process ends at once then (no teardown), so that its whole
// run is the start-up. Run it from a copy inside an installation folder: the program finds its
// files beside its executable.
#include "core/GEN_Main.h"
#include "platform/gui/ProgramIcon.h"
#include "ui/UI_InstallWindows.h"

#include "IdleExit.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setWindowIcon(gui::programIcon());
    UI_InstallWindows();
    Main();
    bench::exitWhenIdle();
    return QApplication::exec();
}
