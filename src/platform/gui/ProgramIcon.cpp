#include "platform/gui/ProgramIcon.h"

#include <QCoreApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <utility>

namespace gui {

namespace {
// Drawn once, at the largest size a window manager asks for; smaller sizes are scaled from it.
constexpr int kDrawnSize = 128;

// Drawn on a 64 × 64 design grid and scaled to the requested size.
QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    // Rounded tile in a deep teal.
    QLinearGradient back(0, 0, 0, 64);
    back.setColorAt(0.0, QColor(0x2f, 0x7f, 0x8f));
    back.setColorAt(1.0, QColor(0x16, 0x46, 0x57));
    p.setPen(QPen(QColor(0x0c, 0x2c, 0x38), 2));
    p.setBrush(back);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);

    // Three stacked level tiles.
    const QColor tiles[3] = {QColor(0xe9, 0xb3, 0x4a), QColor(0xd9, 0x6c, 0x3f),
                             QColor(0x8c, 0xc0, 0x5a)};
    p.setPen(QPen(QColor(0x20, 0x20, 0x20, 160), 1.2));
    for (int i = 0; i < 3; ++i) {
        p.setBrush(tiles[i]);
        p.drawRoundedRect(QRectF(10 + i * 4, 40 - i * 8, 30, 10), 2, 2);
    }

    // The quill: a curved vane with a dark shaft, nib at the lower left.
    QPainterPath vane;
    vane.moveTo(18, 50);
    vane.cubicTo(24, 30, 40, 12, 56, 6);
    vane.cubicTo(52, 20, 40, 38, 18, 50);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.2));
    p.setBrush(QColor(0xfa, 0xf7, 0xee));
    p.drawPath(vane);
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 56), QPointF(46, 18));
    return pixmap;
}

// The icon drawn for the running application, kept by it (a static pixmap would outlive it).
class IconHolder : public QObject {
public:
    explicit IconHolder(QObject* application) : QObject(application) {}
    // The icon every window gets (one icon, so copies compare and cache as the same).
    const QIcon& handedOut();
    // Drawn the first time a window system asks for one of its pictures: a platform that shows
    // no icons (offscreen) never pays for the drawing.
    const QIcon& drawn() {
        if (mDrawn.isNull())
            mDrawn.addPixmap(drawIcon(kDrawnSize));
        return mDrawn;
    }

private:
    QIcon mDrawn;
    QIcon mHandedOut;
};

// The program icon as handed out: each request goes to the drawn icon, so it looks and scales
// exactly as that one does. Without a running application it draws an icon of its own.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(QPointer<IconHolder> holder) : mHolder(std::move(holder)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return drawn().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return drawn().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return drawn().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return drawn().availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("QuillmereProgramIcon"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(mHolder); }

private:
    const QIcon& drawn() {
        if (mHolder)
            return mHolder->drawn();
        if (mOwn.isNull())
            mOwn.addPixmap(drawIcon(kDrawnSize));
        return mOwn;
    }

    QPointer<IconHolder> mHolder;
    QIcon mOwn;
};

const QIcon& IconHolder::handedOut() {
    if (mHandedOut.isNull())
        mHandedOut = QIcon(new DeferredIconEngine(this));
    return mHandedOut;
}

} // namespace

QIcon programIcon() {
    static QPointer<IconHolder> holder;
    if (!holder)
        holder = new IconHolder(QCoreApplication::instance());
    return holder->handedOut();
}

} // namespace gui
