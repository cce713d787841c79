#pragma once

#include <QIcon>
#include <QPainter>

#include <functional>

namespace platform
{

// A picture drawn in code into a square of Side × Side design units.
using IconPainter = std::function<void(QPainter &)>;

// An icon that paints its picture afresh at every size and device pixel ratio asked for, so it
// stays crisp on any screen scale instead of stretching a pixmap drawn for one size.
QIcon PaintedIcon(IconPainter paint, qreal side);

// The picture at side × side device pixels, transparent around it.
QImage PaintedImage(const IconPainter &paint, qreal designSide, int side);

} // namespace platform
