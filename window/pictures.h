#pragma once

#include <QIcon>

namespace platform
{

// The programs' own pictures, drawn in code at whatever size and screen scale they are shown.
QIcon ComputerCableGlyph(); // connect button: a computer joined by a cable (32 × 32 design)
QIcon UnimeterIcon();       // unimeter's window and menu icon: a needle gauge
QIcon QuadmeterIcon();      // quadmeter's: four small needle gauges

// The design square of the two program icons, and their painters, for exporting the icon files.
inline constexpr qreal ProgramIconSide = 256;
void PaintUnimeterIcon(QPainter &p);
void PaintQuadmeterIcon(QPainter &p);

} // namespace platform
