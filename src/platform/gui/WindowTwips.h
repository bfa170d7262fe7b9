#pragma once
// A window's size and place in twips, for code that places windows without a widget header of
// its own: the outer size (borders and caption included), the primary screen's size, and a move.

class QWidget;

namespace gui {

// A window that knows its outer size in twips before it is first shown (a window not shown yet
// has no frame to measure) says so through this.
class KnownOuterSize {
public:
    virtual ~KnownOuterSize() = default;
    virtual int windowWidthTwips() const = 0;
    virtual int windowHeightTwips() const = 0;
};

// The outer size of a window: its own word while it is hidden, else its frame as measured.
float outerWidthTwips(const QWidget* window);
float outerHeightTwips(const QWidget* window);

// The primary screen's size.
float screenWidthTwips();
float screenHeightTwips();

// Moves a window's top-left corner (frame included) to a place given in twips.
void moveWindowTwips(QWidget* window, float left, float top);

} // namespace gui
