#include "window/pictures.h"

#include "window/painted_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace platform
{

namespace
{

void paintComputerCable(QPainter &p)
{
    // Monitor: grey case, blue screen.
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(1, 3, 18, 14);
    p.setBrush(QColor(0, 0, 128));
    p.drawRect(3, 5, 14, 10);
    p.setPen(QColor(0, 255, 255));
    p.drawLine(5, 7, 11, 7);
    p.drawLine(5, 9, 9, 9);
    // Stand and keyboard.
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(128, 128, 128));
    p.drawRect(7, 18, 6, 2);
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(0, 22, 20, 5);
    p.setPen(QColor(64, 64, 64));
    for (int x = 2; x < 19; x += 3)
        p.drawPoint(x, 24);
    // Cable from the back of the computer to a plug at the right.
    QPainterPath cable;
    cable.moveTo(19, 10);
    cable.cubicTo(26, 10, 22, 28, 28, 28);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0), 2));
    p.drawPath(cable);
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(128, 128, 0));
    p.drawRect(27, 25, 4, 6);
}

// A needle gauge in the square of side `side` at `origin`: a rounded case, a cream face with an
// arc of ticks and a red band at its top end, a needle at `share` of the scale (0 to 1).
void paintGauge(QPainter &p, QPointF origin, qreal side, qreal share, const QColor &rim)
{
    p.save();
    p.translate(origin);
    p.scale(side / 256.0, side / 256.0);
    p.setRenderHint(QPainter::Antialiasing);

    p.setPen(QPen(QColor(30, 30, 30), 6));
    p.setBrush(rim);
    p.drawRoundedRect(QRectF(10, 26, 236, 204), 28, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 250, 225));
    p.drawRoundedRect(QRectF(28, 44, 200, 168), 16, 16);

    // The scale: 120 degrees centred on straight up, around the hub near the bottom.
    const QPointF hub(128, 188);
    const qreal radius = 118;
    constexpr qreal pi = std::numbers::pi;
    const auto at = [&](qreal deg, qreal r) {
        const qreal a = deg * pi / 180.0;
        return QPointF(hub.x() + r * std::cos(a), hub.y() - r * std::sin(a));
    };
    QPainterPath band;
    band.arcMoveTo(QRectF(hub.x() - radius, hub.y() - radius, 2 * radius, 2 * radius), 30);
    band.arcTo(QRectF(hub.x() - radius, hub.y() - radius, 2 * radius, 2 * radius), 30, 22);
    p.setPen(QPen(QColor(210, 40, 40), 12, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(band);
    for (int i = 0; i <= 12; ++i) {
        const qreal deg = 150 - i * 10;
        const bool main = i % 3 == 0;
        p.setPen(QPen(QColor(20, 20, 20), main ? 7 : 4, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(at(deg, radius - (main ? 30 : 18)), at(deg, radius - 4));
    }

    // Needle and hub.
    const qreal deg = 150 - 120 * share;
    p.setPen(QPen(QColor(200, 0, 0), 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(hub, at(deg, radius - 8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(hub, 16, 16);
    p.restore();
}

} // namespace

QIcon ComputerCableGlyph()
{
    return PaintedIcon(paintComputerCable, 32);
}

void PaintUnimeterIcon(QPainter &p)
{
    paintGauge(p, {0, 0}, ProgramIconSide, 0.7, QColor(60, 60, 60));
}

void PaintQuadmeterIcon(QPainter &p)
{
    // Four gauges as quadmeter's window lays them out, A0 top left to A3 bottom right.
    const qreal half = ProgramIconSide / 2;
    const QColor teal(0, 128, 128);
    paintGauge(p, {0, 4}, half, 0.25, teal);
    paintGauge(p, {half, 4}, half, 0.55, teal);
    paintGauge(p, {0, half - 4}, half, 0.8, teal);
    paintGauge(p, {half, half - 4}, half, 0.4, teal);
}

QIcon UnimeterIcon()
{
    return PaintedIcon(PaintUnimeterIcon, ProgramIconSide);
}

QIcon QuadmeterIcon()
{
    return PaintedIcon(PaintQuadmeterIcon, ProgramIconSide);
}

} // namespace platform
