#pragma once

#include "display/gauge_geometry.h"
#include "display/gauge_settings.h"

#include <QPalette>
#include <QRect>
#include <vector>

class QPainter;

namespace display
{

// Draws the still part of a gauge: face, frame, margin, caption, ticks, numbers.
// `palette` gives the desktop colours of the sunken frame.
void PaintDial(QPainter &painter, QSize size, const GaugeSettings &settings,
               const QPalette &palette);

// What drawing the needle takes that does not change with its value: the geometry and the two
// range signs. Worked out with the dial and kept with it, so a reading only draws.
struct NeedleLayout {
    QSize size;
    GaugeGeometry geometry;
    QPolygon overSign;
    QPolygon underSign;

    // The sign for a value's range; empty within the stops.
    const QPolygon &Sign(NeedleRange range) const;
};

NeedleLayout LayOutNeedle(QSize size, const GaugeSettings &settings);

// Draws the moving part over a dial: the needle at `value` and the hub over its root, and for a
// value beyond a stop the range sign. The sign goes with the needle rather than into the dial,
// so a gauge that goes off its scale and back keeps its kept dial.
void PaintNeedle(QPainter &painter, const NeedleLayout &layout, const GaugeSettings &settings,
                 float value);
void PaintNeedle(QPainter &painter, QSize size, const GaugeSettings &settings, float value);

// The fill of the range sign: the settings' colour unless that is the needle's or the hub's.
QColor RangeSignFill(const GaugeSettings &settings);

// Boxes holding every pixel PaintNeedle can touch for `value`: a few along the needle plus the
// hub (and the sign), far less than the widget, so moving the needle restores only these from
// the dial.
std::vector<QRect> NeedleBoxes(const NeedleLayout &layout, const GaugeSettings &settings,
                               float value);
std::vector<QRect> NeedleBoxes(QSize size, const GaugeSettings &settings, float value);

// The font the dial's texts use: the settings' font, unsmoothed unless anti-aliasing is asked for.
QFont DialFont(const GaugeSettings &settings);

} // namespace display
