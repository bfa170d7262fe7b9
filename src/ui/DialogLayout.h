#pragma once
// The message dialog's layout arithmetic, in twips, as one pure function: from the measured size
// of the display text, the button count and the dialog's options to the places of the text box,
// the icon and the buttons and the window's size. Every layout value is a 16-bit integer; a sum
// that leaves the 16-bit range raises run-time error 6.

#include <QVariant>
#include <array>
#include <cstdint>

namespace ui {

struct DialogLayoutInput {
    double textWidth = 0;    // measured width of the display text (its widest line), twips
    double textHeight = 0;   // measured height of all its lines, twips
    double mHeight = 0;      // measured height of the text "M", twips
    int16_t buttonCount = 0; // 0 to 3
    int16_t icon = 0;        // > 0: an icon is shown
    int16_t noMargin = 0;    // -1: no outer margin, else a margin of 120
    int16_t sideButtons = 0; // 0: buttons in a row below the text, else in a column at its right
    double twipsPerPixelX = 15;
    double twipsPerPixelY = 15;
};

struct DialogLayout {
    int16_t iconLeft = 0, iconTop = 0, iconWidth = 0, iconHeight = 0;
    int16_t textLeft = 0, textTop = 0, textWidth = 0, textHeight = 0;
    std::array<int16_t, 3> buttonLeft{};
    std::array<int16_t, 3> buttonTop{};
    int16_t innerWidth = 0, innerHeight = 0;   // the window's inner area
    int16_t windowWidth = 0, windowHeight = 0; // with two 4-pixel borders and an 18-pixel caption
};

constexpr int16_t kDlgButtonWidth = 1200;
constexpr int16_t kDlgButtonHeight = 360;

DialogLayout DLG_ComputeLayout(const DialogLayoutInput& in);

// The larger of two values, as the dialog's GetMaxValue gives it: Null when both are Null, the
// other one when one is Null, the greater number when both are numbers (compared as doubles, the
// first on a tie), the number when only one is, and Null when neither is.
QVariant DLG_Larger(const QVariant& first, const QVariant& second);

} // namespace ui
