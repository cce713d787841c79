#pragma once

#include "display/gauge_settings.h"

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <vector>

namespace display
{

// Where a gauge's scale lies inside a widget of a given size. Angles are degrees from the left
// horizontal, growing clockwise over the top.
struct GaugeGeometry {
    double s = 0;     // angle of the scale's start; it ends at s + angle
    int R = 0;        // rim radius
    double px = 0;    // pivot x (may be a half pixel)
    double py = 0;    // pivot y
    double angle = 0; // degrees swept by the scale
    int scale = 0;    // value at the scale's end
};

struct TickSegment {
    QPoint inner;
    QPoint outer;
};

// A scale number: its text, the x its text is centred on, and the y of its top edge.
struct NumberAnchor {
    QString text;
    double centreX = 0;
    int top = 0;
};

// Nearest integer, halves to the even neighbour (the rule for every drawing coordinate).
int RoundHalfEven(double x);

// Cosine and sine of degrees; exact at multiples of 30 degrees so that half-pixel positions
// round the same way every time instead of by floating-point noise.
double CosDeg(double degrees);
double SinDeg(double degrees);

GaugeGeometry ComputeGeometry(QSize size, const GaugeSettings &settings);

// The exact point at (angle, radius) and the pixel it is drawn on.
QPointF PointAt(const GaugeGeometry &g, double angle, double radius);
QPoint PixelAt(const GaugeGeometry &g, double angle, double radius);

// Needle: from the integer part of the pivot to the rim at the value's angle (not limited).
double NeedleAngle(const GaugeGeometry &g, double value);
QPoint NeedleStart(const GaugeGeometry &g);
QPoint NeedleEnd(const GaugeGeometry &g, double value);

// Angle of mark i of a scale cut into `intervals` equal steps: main marks take N intervals,
// sub marks 5N.
double MainTickAngle(const GaugeGeometry &g, int intervals, int i);

std::vector<TickSegment> SubTickSegments(const GaugeGeometry &g, const GaugeSettings &settings);
std::vector<TickSegment> MainTickSegments(const GaugeGeometry &g, const GaugeSettings &settings);
std::vector<NumberAnchor> NumberAnchors(const GaugeGeometry &g, const GaugeSettings &settings);

// Top-left corner of a text of the given width laid out on an anchor.
QPoint NumberTopLeft(const NumberAnchor &anchor, int textWidth);
// Caption: centred on the pivot, its top edge R/2 above it.
QPoint CaptionTopLeft(const GaugeGeometry &g, int textWidth);

} // namespace display
