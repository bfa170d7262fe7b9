/*
 * Works out a dialog's geometry from its measured text in one pass. The text size is padded and
 * clamped first, then the room the buttons need is found, and one of two branches places them
 * below or beside the text and fixes the inner size. The order matters, since each step reads
 * sizes that earlier ones settled. Results are brought back to 16 bits by checked conversions, so
 * an oversized value raises an error instead of wrapping round.
 */
#include "ui/DialogLayout.h"

#include "platform/RuntimeError.h"

#include <QVariant>

namespace ui {

namespace {
using platform::add16;
using platform::mul16;
using platform::roundToInt16;
using platform::toInt16;

// Padded and rounded up to the next multiple of 60; a multiple of 60 still gains 60.
int16_t padTo60(double measured) {
    // Rounding comes before the whole-number division: 1000 becomes 1120, then 18 + 1 steps of 60,
    // giving 1140; 1080 becomes 1200 and ends at 1260.
    const int16_t padded = roundToInt16(measured + 120);
    return mul16(padded / 60 + 1, 60);
}

// The dialog's GetMaxValue, its result as a 16-bit integer.
int16_t larger(int16_t a, int16_t b) {
    return toInt16(DLG_Larger(QVariant(a), QVariant(b)).toInt());
}
} // namespace

QVariant DLG_Larger(const QVariant& first, const QVariant& second) {
    const auto isNull = [](const QVariant& v) { return !v.isValid() || v.isNull(); };
    const bool nullA = isNull(first), nullB = isNull(second);
    if (nullA && nullB)
        return QVariant();
    if (nullA)
        return second;
    if (nullB)
        return first;
    // A value that doesn't convert leaves its flag false, so the 0 it yields is not compared.
    bool a = false, b = false;
    const double x = first.toDouble(&a), y = second.toDouble(&b);
    if (a && b)
        return y > x ? second : first;
    if (a)
        return first;
    if (b)
        return second;
    return QVariant();
}

DialogLayout DLG_ComputeLayout(const DialogLayoutInput& in) {
    constexpr int16_t W = kDlgButtonWidth;
    constexpr int16_t H = kDlgButtonHeight;
    const int16_t M = in.noMargin == -1 ? 0 : 120;
    const int16_t count = in.buttonCount;
    DialogLayout out;

    int16_t textW = padTo60(in.textWidth);
    int16_t textH = padTo60(in.textHeight);
    if (textW < 1200)
        textW = 1200;
    if (textH < 480)
        textH = 480;
    if (textW > 6600) {
        // Each full 6,600 of padded width adds one line of height; the scroll bar serves the rest.
        textH = roundToInt16(in.mHeight * (textW / 6600) + textH);
        // The width is cut only after the quotient is taken: a padded 13,260 adds 2 lines, but
        // once cut to 6,600 it would add just 1.
        textW = 6600;
    }
    if (textH > 4200)
        textH = 4200;

    int16_t needW = textW;
    int16_t needH = textH;
    switch (count) {
    case 3:
        needW = larger(textW, add16(mul16(3, W), 360));
        needH = larger(textH, add16(H, 120));
        break;
    case 2:
        needW = larger(textW, add16(mul16(2, W), 180));
        needH = larger(textH, add16(H, 120));
        break;
    case 1:
        needW = larger(textW, add16(W, 120));
        needH = larger(textH, add16(H, 120));
        break;
    default:
        break;
    }
    if (textH < needH)
        textH = needH;

    const int16_t iconLeft = M;
    const int16_t iconTop = 240;
    const int16_t textTop = add16(M, 60);
    // With an icon, 15 twips per pixel and a margin of 120, this is 480 + 120 + 180 = 780.
    const int16_t textLeft =
        in.icon > 0 ? roundToInt16(32 * in.twipsPerPixelX + iconLeft + 180) : iconLeft;

    if (in.sideButtons == 0) {
        needW = larger(needW, toInt16(int64_t{M} + textLeft + textW + M));
        // The text box stretches to fill a window widened by its buttons: with three buttons, no
        // icon, a margin of 120 and a textW of 1,200, needW stays 3,960 and textW becomes 3,960 -
        // 120 - 240 = 3,600.
        textW = larger(textW, toInt16(int64_t{needW} - textLeft - 240));
        const int16_t top = toInt16(int64_t{textTop} + textH + 120);
        out.buttonTop = {top, top, top};
        const double c = needW / 2.0;
        const int16_t rowH = toInt16(int64_t{textTop} + textH + 60 + H + M);
        switch (count) {
        case 3:
            out.buttonLeft[0] = roundToInt16(c - 60 - 3 * W / 2.0 - 180);
            out.buttonLeft[1] = roundToInt16(c - 60 - W / 2.0);
            out.buttonLeft[2] = roundToInt16(c - 60 + W / 2.0 + 180);
            needH = rowH;
            break;
        case 2:
            // Half the gap of 180 lies on each side of the centre: a needW of 2,580 puts the
            // buttons at 0 and 1,380.
            out.buttonLeft[0] = roundToInt16(c - W - 90);
            out.buttonLeft[1] = roundToInt16(c + 90);
            needH = rowH;
            break;
        case 1:
            out.buttonLeft[0] = roundToInt16(c - W / 2.0);
            needH = rowH;
            break;
        default:
            needH = toInt16(int64_t{textTop} + textH + M);
            break;
        }
    } else {
        needH = toInt16(int64_t{textTop} + needH + M);
        const int16_t left = toInt16(int64_t{textLeft} + textW + 180);
        out.buttonLeft = {left, left, left};
        // Replaces the row width found above, which doesn't apply to stacked buttons.
        const int16_t colW = toInt16(int64_t{textLeft} + textW + 180 + W + M);
        switch (count) {
        case 3:
            out.buttonTop[0] = textTop;
            // Centred on the text's height: with textTop 180 and textH 1,200 the three tops are
            // 180, 600 and 1,020.
            out.buttonTop[1] = roundToInt16(textH / 2.0 + textTop - H / 2.0);
            out.buttonTop[2] = toInt16(int64_t{textTop} + textH - H);
            needW = colW;
            break;
        case 2:
            out.buttonTop[0] = textTop;
            out.buttonTop[1] = toInt16(int64_t{textTop} + textH - H);
            needW = colW;
            break;
        case 1:
            out.buttonTop[0] = roundToInt16(textH / 2.0 + textTop - H / 2.0);
            needW = colW;
            break;
        default:
            needW = toInt16(int64_t{textLeft} + textW + M);
            break;
        }
    }

    out.iconLeft = iconLeft;
    out.iconTop = iconTop;
    out.iconWidth = roundToInt16(32 * in.twipsPerPixelX);
    out.iconHeight = roundToInt16(32 * in.twipsPerPixelY);
    out.textLeft = textLeft;
    out.textTop = textTop;
    out.textWidth = textW;
    out.textHeight = textH;
    out.innerWidth = needW;
    out.innerHeight = needH;
    // At 15 twips per pixel the frame adds 120 to the width and 390 to the height.
    out.windowWidth = roundToInt16(needW + 8 * in.twipsPerPixelX);
    out.windowHeight = roundToInt16(needH + 26 * in.twipsPerPixelY);
    return out;
}

} // namespace ui
