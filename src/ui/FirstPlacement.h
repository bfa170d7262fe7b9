#pragma once
// A window's placement at its first showing, centred on an area (the screen, or the window it
// belongs to). A window manager frames a window only after it is shown, so the first placement
// can only reckon with the frame it expects; on the window's first activation, once the real
// frame is known, a placement that reckoned with another frame is made once more.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QEvent;
class QWidget;

namespace ui {

// Where a window of the outer size `outer` stands centred on `area`.
QPoint centredPosition(const QRect& area, const QSize& outer);
// Where a window of the outer size `outer` stands centred on the screen's usable area `screen`;
// in a direction in which it is larger, it begins where the area begins, so that its title bar
// is on the screen.
QPoint screenPosition(const QRect& screen, const QSize& outer);

class FirstPlacement {
public:
    // `place` moves the window to where it belongs and returns the outer size it reckoned with.
    explicit FirstPlacement(std::function<QSize()> place) : mPlace(std::move(place)) {}

    // From the window's showEvent: the first showing places it.
    void shown();
    // From the window's event(): on its first activation, places it again where its real frame
    // differs from the one the placement reckoned with.
    void event(const QWidget& window, const QEvent& event);

private:
    std::function<QSize()> mPlace;
    bool mPlaced = false;
    bool mChecked = false;
    QSize mReckoned;
};

} // namespace ui
