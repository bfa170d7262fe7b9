#pragma once
// Ends the process the first time the event loop is about to wait for events while every shown
// top-level window has been exposed (painted), i.e. when the program has become idle after its
// show. The exit is immediate (no teardown), so a whole-process time is start-up only.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

namespace bench {

inline void exitWhenIdle() {
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     [] {
                         bool shown = false;
                         for (QWidget* w : QApplication::topLevelWidgets()) {
                             if (!w->isVisible())
                                 continue;
                             if (!w->windowHandle() || !w->windowHandle()->isExposed())
                                 return;
                             shown = true;
                         }
                         if (!shown)
                             return;
                         std::fflush(nullptr);
                         ::_exit(0);
                     });
}

} // namespace bench
