/*
 * Works out twips per pixel for each axis from the primary screen's logical DPI, read anew on each
 * call; 96 is used without a screen or a positive DPI.
 */
#include "platform/gui/Twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace gui {

namespace {
double dpi(bool horizontal) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96.0;
    const double d = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    return d > 0 ? d : 96.0;
}
} // namespace

double twipsPerPixelX() {
    return 1440.0 / dpi(true);
}
double twipsPerPixelY() {
    return 1440.0 / dpi(false);
}

} // namespace gui
