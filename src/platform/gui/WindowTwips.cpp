/*
 * Converts between the pixel geometry Qt reports and twips, each axis with its own conversion.
 * Both outer size functions ask ownWord first and measure the frame only when it gives null.
 */
#include "platform/gui/WindowTwips.h"

#include "platform/gui/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace gui {

namespace {
const KnownOuterSize* ownWord(const QWidget* window) {
    // A visible window is measured even if it implements KnownOuterSize. The cast gives null for a
    // widget that does not implement it, so such a window is measured while hidden too.
    if (window->isVisible())
        return nullptr;
    return dynamic_cast<const KnownOuterSize*>(window);
}
} // namespace

float outerWidthTwips(const QWidget* window) {
    if (const KnownOuterSize* known = ownWord(window))
        return static_cast<float>(known->windowWidthTwips());
    return static_cast<float>(toTwipsX(window->frameGeometry().width()));
}

float outerHeightTwips(const QWidget* window) {
    if (const KnownOuterSize* known = ownWord(window))
        return static_cast<float>(known->windowHeightTwips());
    return static_cast<float>(toTwipsY(window->frameGeometry().height()));
}

float screenWidthTwips() {
    return static_cast<float>(toTwipsX(QGuiApplication::primaryScreen()->geometry().width()));
}

float screenHeightTwips() {
    return static_cast<float>(toTwipsY(QGuiApplication::primaryScreen()->geometry().height()));
}

void moveWindowTwips(QWidget* window, float left, float top) {
    window->move(toPixelsX(left), toPixelsY(top));
}

} // namespace gui
