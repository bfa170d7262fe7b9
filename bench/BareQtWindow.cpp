// The baseline of the start-up figure: a bare Qt Widgets program that shows an empty window and
// ends the same way the start-up harness does, once its event loop is idle after the show.
#include "IdleExit.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(599, 387);
    window.show();
    bench::exitWhenIdle();
    return QApplication::exec();
}
