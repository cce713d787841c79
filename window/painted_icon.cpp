/*
 * Draws icons by running a paint function instead of storing pixmaps. PaintedIcon wraps the
 * function in an icon engine; each pixmap request ends in scaledPixmap, which has PaintedImage run
 * the function on a blank square image and then applies the style's look for a mode other than
 * Normal. Nothing is cached here, so the function runs again on each request and must give the
 * same picture each time.
 */
#include "window/painted_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QStyle>
#include <QStyleOption>

namespace platform
{

namespace
{

class PaintedIconEngine : public QIconEngine
{
  public:
    PaintedIconEngine(IconPainter paint, qreal side) : paint_(std::move(paint)), side_(side) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = scaledPixmap(rect.size(), mode, state, dpr);
        painter->drawPixmap(rect, pm);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // size is in device pixels here (QIcon::pixmap passes the logical size times the scale).
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal) override
    {
        // The picture is square, so the shorter side decides: a request for 40 × 24 gives 24 × 24,
        // the size actualSize reports too.
        const int side = std::min(size.width(), size.height());
        QPixmap pm = QPixmap::fromImage(PaintedImage(paint_, side_, side));
        if (mode != QIcon::Normal) {
            // The style's usual greyed or highlighted look, as for any other icon.
            QStyleOption option;
            option.palette = QApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pm, &option);
            // A style may return no pixmap for a mode; the normal picture then stands.
            if (!generated.isNull())
                pm = generated;
        }
        return pm;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    }

    // The caller owns the copy, which holds its own copy of the paint function.
    QIconEngine *clone() const override { return new PaintedIconEngine(paint_, side_); }
    QString key() const override { return QStringLiteral("meters.painted"); }

  private:
    IconPainter paint_;
    qreal side_;
};

} // namespace

QImage PaintedImage(const IconPainter &paint, qreal designSide, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The paint function works in design units: a 256 design at side 64 is scaled by 0.25.
    // designSide must not be zero.
    p.scale(side / designSide, side / designSide);
    paint(p);
    return image;
}

QIcon PaintedIcon(IconPainter paint, qreal side)
{
    // QIcon takes ownership of the engine.
    return QIcon(new PaintedIconEngine(std::move(paint), side));
}

} // namespace platform
