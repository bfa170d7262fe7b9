#pragma once
// Twips: 1440 per inch. Twips per pixel = 1440 / the screen's logical DPI (15 at 96 DPI).

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cmath>

namespace gui {

double twipsPerPixelX();
double twipsPerPixelY();

inline int toPixelsX(double twips) {
    return static_cast<int>(std::lround(twips / twipsPerPixelX()));
}
inline int toPixelsY(double twips) {
    return static_cast<int>(std::lround(twips / twipsPerPixelY()));
}
inline double toTwipsX(int pixels) {
    return pixels * twipsPerPixelX();
}
inline double toTwipsY(int pixels) {
    return pixels * twipsPerPixelY();
}

// A design rectangle in twips (left, top, width, height) as a pixel rectangle.
inline QRect twipsRect(double left, double top, double width, double height) {
    return QRect(toPixelsX(left), toPixelsY(top), toPixelsX(width), toPixelsY(height));
}

} // namespace gui
