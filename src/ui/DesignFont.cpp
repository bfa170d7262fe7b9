/*
 * Caps the point size on a copy of the window's font.
 */
#include "ui/DesignFont.h"

#include <QFont>
#include <QWidget>
#include <algorithm>

namespace ui {

void keepDesignFont(QWidget* window) {
    QFont small = window->font();
    const qreal desktop = small.pointSizeF();
    // A font sized in pixels reports -1 here.
    small.setPointSizeF(desktop > 0 ? std::min<qreal>(desktop, kDesignPointSize)
                                    : kDesignPointSize);
    window->setFont(small);
}

} // namespace ui
