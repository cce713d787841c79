#pragma once

#include <QPolygonF>
#include <QRectF>
#include <array>

namespace display
{

// Outlines of the seven segments (in the bit order of indicator_layout.h) and of the decimal
// point, scaled into a digit cell.
std::array<QPolygonF, 7> SegmentPolygons(const QRectF &cell);
QRectF PointRect(const QRectF &cell);

} // namespace display
