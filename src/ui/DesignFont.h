#pragma once
// The windows' controls are placed at design positions made for a small dialog font (8 points):
// a larger desktop font would not fit the 285-twip text boxes and 255-twip labels, and would clip
// their text. Each window keeps the desktop's font family but at most that size.

class QWidget;

namespace ui {

constexpr double kDesignPointSize = 8.0;

// Gives the window the desktop's font at no more than the design size (the design size where the
// desktop's font has no point size).
void keepDesignFont(QWidget* window);

} // namespace ui
