#include "core/GEN_Main.h"
#include "platform/gui/ProgramIcon.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setWindowIcon(gui::programIcon()); // every window of the program shows it
    Main();
    return QApplication::exec();
}
