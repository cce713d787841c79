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

// Draws the moving part over a dial: the needle at `value` and the hub over its root, and for a
// value beyond a stop the range sign. The sign goes with the needle rather than into the dial,
// so a gauge that goes off its scale and back keeps its kept dial.
void PaintNeedle(QPainter &painter, QSize size, const GaugeSettings &settings, float value);

// The fill of the range sign: the settings' colour unless that is the needle's or the hub's.
QColor RangeSignFill(const GaugeSettings &settings);

// Boxes holding every pixel PaintNeedle can touch for `value`: a few along the needle plus the
// hub, far less than the widget, so moving the needle restores only these from the dial.
std::vector<QRect> NeedleBoxes(QSize size, const GaugeSettings &settings, float value);

// The font the dial's texts use: the settings' font, unsmoothed unless anti-aliasing is asked for.
QFont DialFont(const GaugeSettings &settings);

} // namespace display
