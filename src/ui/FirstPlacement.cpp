/*
 * Centres a window when first shown and rechecks its frame size once, at the first activation
 * after that.
 */
#include "ui/FirstPlacement.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace ui {

QPoint centredPosition(const QRect& area, const QSize& outer) {
    return {area.x() + (area.width() - outer.width()) / 2,
            area.y() + (area.height() - outer.height()) / 2};
}

QPoint screenPosition(const QRect& screen, const QSize& outer) {
    // An outer width of 1,200 on an area of 1,000 starting at 0 gives -100, raised to 0 below.
    const QPoint centred = centredPosition(screen, outer);
    return {std::max(centred.x(), screen.x()), std::max(centred.y(), screen.y())};
}

void FirstPlacement::shown() {
    if (mPlaced)
        return;
    mPlaced = true;
    mReckoned = mPlace();
}

void FirstPlacement::event(const QWidget& window, const QEvent& event) {
    if (event.type() != QEvent::WindowActivate || !mPlaced || mChecked)
        return;
    // Set even when the sizes agree, so later activations never move the window.
    mChecked = true;
    if (window.frameGeometry().size() != mReckoned)
        mReckoned = mPlace();
}

} // namespace ui
