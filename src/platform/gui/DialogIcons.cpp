/*
 * Paints the message dialog's pictures and ties picture numbers, message box icons and spoken
 * names together through the same numbers 1 to 4. DLG_DrawIcon prepares a transparent canvas
 * measured in 32 logical units and picks the helpers, which draw in those units and need not know
 * the device pixel ratio. DLG_DescribeIcon goes the other way, from a box's icon to a number and
 * then to its meaning. The colour lookup at the end stands apart from the drawing, and nothing
 * here keeps state between calls.
 */
#include "platform/gui/DialogIcons.h"

#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace gui {

namespace {
void drawDisc(QPainter& p, const QColor& fill) {
    // The pen is centred on the circle's edge, so the outline reaches from 0.9 to 31.1 and still
    // fits the 32-unit canvas.
    p.setPen(QPen(fill.darker(160), 1.2));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
}

void drawSign(QPainter& p, const QString& sign, const QColor& colour, int pixelSize, bool bold,
              const QString& family) {
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRectF(0, 0, kDlgIconPixels, kDlgIconPixels), Qt::AlignCenter, sign);
}

void drawStop(QPainter& p) {
    // A regular octagon with flat top and bottom edges, a white rim and the word STOP.
    QPolygonF octagon;
    const QPointF centre(16, 16);
    // 15.5 is the distance from the centre to a flat edge; dividing by cos(22.5°) gives the
    // distance to a corner, about 16.8. The edges thus lie at 0.5 and 31.5, and the 1-unit pen
    // just fills the canvas from 0 to 32.
    const double radius = 15.5 / std::cos(M_PI / 8);
    for (int i = 0; i < 8; ++i) {
        // Starting half a step round, at 22.5°, puts two corners at equal height on each side;
        // starting at 0 would turn a corner to the right and one to the top.
        const double a = M_PI / 8 + i * M_PI / 4;
        octagon << centre + QPointF(radius * std::cos(a), radius * std::sin(a));
    }
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.setBrush(QColor(200, 16, 16));
    p.drawPolygon(octagon);
    // Shrinking the corners about the centre moves the edges from 15.5 to about 13 units out,
    // which leaves a red band outside the white rim.
    QPolygonF inner;
    for (const QPointF& pt : octagon)
        inner << centre + (pt - centre) * 0.84;
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(inner);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(10);
    f.setBold(true);
    f.setStretch(QFont::Condensed);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, kDlgIconPixels, kDlgIconPixels), Qt::AlignCenter,
               QStringLiteral("STOP"));
}
} // namespace

QPixmap DLG_DrawIcon(int number, qreal devicePixelRatio) {
    if (number < 1 || number > 4)
        return QPixmap();
    // The bitmap is sized in device pixels, so a ratio of 1.5 gives 48 x 48. The ratio must be set
    // before the painter opens, so that painting still runs from 0 to 32, and the fill is needed
    // because a new pixmap starts with undefined content.
    QPixmap pixmap(qRound(kDlgIconPixels * devicePixelRatio),
                   qRound(kDlgIconPixels * devicePixelRatio));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QString serif = QStringLiteral("Times New Roman");
    switch (number) {
    case 1:
        drawStop(p);
        break;
    case 2:
        drawDisc(p, QColor(24, 150, 40));
        drawSign(p, QStringLiteral("?"), Qt::white, 22, true, QStringLiteral("Arial"));
        break;
    case 3:
        drawDisc(p, QColor(250, 210, 0));
        drawSign(p, QStringLiteral("!"), Qt::black, 22, true, QStringLiteral("Arial"));
        break;
    case 4:
        drawDisc(p, QColor(20, 70, 200));
        drawSign(p, QStringLiteral("i"), Qt::white, 24, true, serif);
        break;
    }
    return pixmap;
}

QString DLG_IconMeaning(int number) {
    switch (number) {
    case 1:
        return QStringLiteral("Error");
    case 2:
        return QStringLiteral("Question");
    case 3:
        return QStringLiteral("Warning");
    case 4:
        return QStringLiteral("Information");
    default:
        return QString();
    }
}

// Call this after setIcon: it reads the icon kind and looks for the label that already holds the
// picture. A box without an icon is left unchanged.
void DLG_DescribeIcon(QMessageBox& box) {
    int number = 0;
    switch (box.icon()) {
    case QMessageBox::Critical:
        number = 1;
        break;
    case QMessageBox::Question:
        number = 2;
        break;
    case QMessageBox::Warning:
        number = 3;
        break;
    case QMessageBox::Information:
        number = 4;
        break;
    default:
        return;
    }
    // The one picture label of the box: the text and the informative text are labels with text.
    for (QLabel* label : box.findChildren<QLabel*>())
        if (label->text().isEmpty() && !label->pixmap().isNull())
            label->setAccessibleName(DLG_IconMeaning(number));
}

QColor resolveSystemColor(uint32_t value, const QPalette& palette) {
    if (value & 0x80000000U) {
        switch (value & 0xFFU) {
        case 5: // window background
            return palette.color(QPalette::Base);
        case 8: // window text
            return palette.color(QPalette::WindowText);
        case 15: // button face
            return palette.color(QPalette::Button);
        case 18: // button text
            return palette.color(QPalette::ButtonText);
        case 13: // highlight
            return palette.color(QPalette::Highlight);
        case 14: // highlighted text
            return palette.color(QPalette::HighlightedText);
        case 16: // button shadow
            return palette.color(QPalette::Mid);
        case 20: // button highlight
            return palette.color(QPalette::Light);
        default: // the rest are not used by this program
            return palette.color(QPalette::Window);
        }
    }
    // Red sits in the lowest byte, so 0x000080FF becomes red 255, green 128, blue 0. Bits 24 to 30
    // are ignored.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

} // namespace gui
