#pragma once

#include "display/gauge_geometry.h"
#include "display/gauge_readout.h"
#include "display/gauge_settings.h"

#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

namespace display
{

// Draws the still part of a gauge: face, frame, margin, caption, ticks, numbers.
// `palette` gives the desktop colours of the sunken frame.
void PaintDial(QPainter &painter, QSize size, const GaugeSettings &settings,
               const QPalette &palette);

// What drawing the needle takes that does not change with its value: the geometry, the two
// range signs and the font of the value beside them. Worked out with the dial and kept with it,
// so a reading only draws.
struct NeedleLayout {
    QSize size;
    GaugeGeometry geometry;
    QPolygon overSign;
    QPolygon underSign;
    QFont font;

    // The sign for a value's range; empty within the stops.
    const QPolygon &Sign(NeedleRange range) const;
};

NeedleLayout LayOutNeedle(QSize size, const GaugeSettings &settings);

// The value in digits while the needle rests on a stop, where a needle says nothing of it (13 V
// and 55 V rest alike): its text ("36,0 V", in the readout's way without its label) and its box
// beside the range sign.
struct RangeValue {
    QRect box; // empty within the stops, or where the gauge has no room for the text
    QString text;
};
RangeValue RangeValueFor(const NeedleLayout &layout, const GaugeSettings &settings, float value,
                         const GaugeReadout &readout);

// Draws the moving part over a dial: the needle at `value` and the hub over its root, and for a
// value beyond a stop the range sign and the value beside it, in the sign's colours. These go
// with the needle rather than into the dial, so a gauge that goes off its scale and back keeps
// its kept dial.
void PaintNeedle(QPainter &painter, const NeedleLayout &layout, const GaugeSettings &settings,
                 float value, const GaugeReadout &readout = {});
void PaintNeedle(QPainter &painter, QSize size, const GaugeSettings &settings, float value,
                 const GaugeReadout &readout = {});

// The fill of the range sign: the settings' colour unless that is the needle's or the hub's.
QColor RangeSignFill(const GaugeSettings &settings);

// Boxes holding every pixel PaintNeedle can touch for `value`: a few along the needle plus the
// hub (and the sign and the value), far less than the widget, so moving the needle restores only
// these from the dial.
std::vector<QRect> NeedleBoxes(const NeedleLayout &layout, const GaugeSettings &settings,
                               float value, const GaugeReadout &readout = {});
std::vector<QRect> NeedleBoxes(QSize size, const GaugeSettings &settings, float value,
                               const GaugeReadout &readout = {});

// The font the dial's texts use: the settings' font, unsmoothed unless anti-aliasing is asked for.
QFont DialFont(const GaugeSettings &settings);

} // namespace display
