#pragma once
// The message dialog's four pictures, drawn in code at 32 x 32 pixels: 1 a red octagonal stop
// sign with the word STOP, 2 a green disc with a white question mark, 3 a yellow disc with a black
// exclamation mark, 4 a blue disc with a white lower-case i.

#include <QColor>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <cstdint>

class QMessageBox;

namespace gui {

constexpr int kDlgIconPixels = 32;

// The picture of that number (1 to 4); a null pixmap for any other number.
QPixmap DLG_DrawIcon(int number, qreal devicePixelRatio = 1.0);

// What the picture of that number means, as a screen reader names it: "Error", "Question",
// "Warning", "Information"; the empty text for any other number.
QString DLG_IconMeaning(int number);

// Names the icon of a message box by what it means (the box's own icon label carries no name).
void DLG_DescribeIcon(QMessageBox& box);

// A colour value of the program: with the high bit set, a reference to a system colour (the low
// byte its number, resolved through the palette); otherwise an RGB value stored as 0x00BBGGRR.
QColor resolveSystemColor(uint32_t value, const QPalette& palette);

} // namespace gui
