#include "window/bevel.h"

#include <QPainter>

namespace platform
{

TBevel::TBevel(QWidget *parent) : QWidget(parent)
{
    // Lies under the other controls and never takes the mouse from them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::SetShape(Shape shape)
{
    if (shape == shape_)
        return;
    shape_ = shape;
    update();
}

void TBevel::SetStyle(Style style)
{
    if (style == style_)
        return;
    style_ = style;
    update();
}

void TBevel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const QColor first = style_ == Style::Lowered ? shadow : light;
    const QColor second = style_ == Style::Lowered ? light : shadow;
    const int r = width() - 1;
    const int b = height() - 1;

    if (shape_ == Shape::Box) {
        // Top and left in one shade, bottom and right in the other.
        p.setPen(first);
        p.drawLine(0, 0, r, 0);
        p.drawLine(0, 0, 0, b);
        p.setPen(second);
        p.drawLine(0, b, r, b);
        p.drawLine(r, 0, r, b);
        return;
    }
    // An etched frame: two rectangles one pixel apart.
    p.setPen(first);
    p.drawRect(0, 0, r - 1, b - 1);
    p.setPen(second);
    p.drawRect(1, 1, r - 1, b - 1);
}

} // namespace platform
