#pragma once

#include "display/gauge_settings.h"

#include <QPoint>
#include <QPointF>
#include <QPolygon>
#include <QRect>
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
    // What the dial's face fills: inside the margin's line (on it counts as inside), or inside
    // the frame when no margin is drawn.
    QRect face;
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

// How far past either end mark the needle can turn. Beyond that it rests on a stop, as a
// moving-coil pointer rests on its peg: it never turns on round the pivot, where a high value
// would point at a low mark and be read as one.
constexpr double NeedleOvertravel = 3.0;

// Where a value lies against what the needle can show.
enum class NeedleRange {
    Within, // the needle stands on the value's own angle
    Under,  // below the low stop: the needle rests on it
    Over,   // above the high stop: the needle rests on it
};

struct NeedlePlacement {
    double angle = 0;
    NeedleRange range = NeedleRange::Within;
};

// The needle's angle for a value: s + angle * value / scale up to the stops NeedleOvertravel
// degrees beyond the end marks, the stop itself past them. A value that is not a number has no
// direction (it is never drawn) and is placed on the scale's start.
NeedlePlacement PlaceNeedle(const GaugeGeometry &g, double value);
double NeedleAngle(const GaugeGeometry &g, double value);
QPoint NeedleStart(const GaugeGeometry &g);
// Where the needle ends: on the rim over the scale, as the ticks do; past an end mark, where the
// rim would take it over the margin's line, it ends on that line instead, so a needle resting on
// a stop never runs out of the dial.
QPoint NeedleEnd(const GaugeGeometry &g, double value);
QPoint NeedleEndAt(const GaugeGeometry &g, double angle);

// The sign that the needle rests on a stop: a small triangle just beyond that stop, pointing
// the way the value went off the scale, kept inside the margin and clear of the resting needle.
// Empty for a value within the stops, or where the gauge is too small to hold it.
QPolygon RangeSign(const GaugeGeometry &g, const GaugeSettings &settings, QSize size,
                   NeedleRange range);

// Where the value is written in digits while the needle rests on a stop: a box of boxSize just
// beyond the range sign `sign` (further from the scale), against the margin on the stop's side
// and clear of the resting needle and the hub, so that neither ever crosses the digits. Empty
// where the gauge has no such room for a box that wide.
QRect RangeValueBox(const GaugeGeometry &g, const GaugeSettings &settings, QSize size,
                    NeedleRange range, const QPolygon &sign, QSize boxSize);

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
