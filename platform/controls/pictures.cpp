#include "pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace platform
{

namespace
{

constexpr int kSide = 32;

QPixmap chipPicture(int side)
{
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.scale(side / double(kSide), side / double(kSide));
    // Pins: eight on each long side, in tin grey.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(192, 192, 192));
    for (int i = 0; i < 8; ++i) {
        const int y = 3 + i * 3 + (i > 3 ? 1 : 0);
        p.drawRect(2, y, 5, 2);
        p.drawRect(25, y, 5, 2);
    }
    // Body with a notch at the top and the pin-1 dot.
    p.setBrush(QColor(32, 32, 32));
    p.setPen(QColor(0, 0, 0));
    p.drawRect(6, 1, 19, 29);
    p.setBrush(QColor(128, 128, 128));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(15.5, 1.5), 3, 3);
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(9, 5, 2, 2);
    // A hint of a label: a thin line of lettering.
    p.setBrush(QColor(0, 128, 128));
    p.drawRect(10, 14, 12, 2);
    p.drawRect(10, 18, 8, 2);
    return pm;
}

} // namespace

QIcon ChipIcon()
{
    QIcon icon;
    for (int side : {16, 32, 48, 64})
        icon.addPixmap(chipPicture(side));
    return icon;
}

QPixmap ComputerCableGlyph()
{
    QPixmap pm(kSide, kSide);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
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
    return pm;
}

} // namespace platform
