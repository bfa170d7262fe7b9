#include "core/GEN_Main.h"
#include "ui/ProgramIcon.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setWindowIcon(ui::programIcon()); // every window of the program shows it
    Main();
    return QApplication::exec();
}
