#include "display/gauge_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace display
{

namespace
{

constexpr int SubTicksPerMain = 5;

double NormalisedDegrees(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360.0;
    return d;
}

} // namespace

int RoundHalfEven(double x)
{
    if (!std::isfinite(x))
        return 0;
    const double floor = std::floor(x);
    const double diff = x - floor;
    double r = floor;
    if (diff > 0.5)
        r = floor + 1;
    else if (diff == 0.5)
        r = std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
    // Far outside any widget; keep the conversion defined.
    constexpr double limit = 1 << 24;
    if (r > limit)
        return static_cast<int>(limit);
    if (r < -limit)
        return static_cast<int>(-limit);
    return static_cast<int>(r);
}

double CosDeg(double degrees)
{
    return SinDeg(degrees + 90.0);
}

double SinDeg(double degrees)
{
    const double d = NormalisedDegrees(degrees);
    // Exact values where the result is rational.
    static constexpr struct {
        double degrees;
        double sine;
    } exact[] = {{0, 0},   {30, 0.5},   {90, 1},   {150, 0.5},
                 {180, 0}, {210, -0.5}, {270, -1}, {330, -0.5}};
    for (const auto &e : exact)
        if (d == e.degrees)
            return e.sine;
    return std::sin(d * std::numbers::pi / 180.0);
}

GaugeGeometry ComputeGeometry(QSize size, const GaugeSettings &settings)
{
    const int W = size.width();
    const int H = size.height();
    const int M = settings.Margin;
    GaugeGeometry g;
    g.angle = settings.Angle;
    g.scale = settings.Scale;
    g.s = (180.0 - settings.Angle) / 2.0;
    g.px = W / 2.0;
    if (settings.Angle >= 180) {
        g.R = (W - 2 * M) / 2;
        g.py = H / 2;
    } else {
        const double c = CosDeg(g.s);
        g.R = RoundHalfEven(((W - 2 * M) / 2.0) / c);
        if (g.R > H - 2 * M)
            g.R = H - 2 * M;
        g.py = g.R + (H - g.R) / 2;
    }
    if (g.R < 0)
        g.R = 0;
    if (settings.Options.testFlag(FaceOption::ShowMargin))
        g.face = QRect(QPoint(M, M), QPoint(W - M - 1, H - M - 1));
    else if (settings.Options.testFlag(FaceOption::ShowFrame))
        g.face = QRect(0, 0, W, H).adjusted(2, 2, -2, -2);
    else
        g.face = QRect(0, 0, W, H);
    return g;
}

QPointF PointAt(const GaugeGeometry &g, double angle, double radius)
{
    return {g.px - radius * CosDeg(angle), g.py - radius * SinDeg(angle)};
}

QPoint PixelAt(const GaugeGeometry &g, double angle, double radius)
{
    const QPointF p = PointAt(g, angle, radius);
    return {RoundHalfEven(p.x()), RoundHalfEven(p.y())};
}

NeedlePlacement PlaceNeedle(const GaugeGeometry &g, double value)
{
    if (g.scale <= 0 || g.angle <= 0 || std::isnan(value))
        return {g.s, NeedleRange::Within};
    const double degreesPerUnit = g.angle / g.scale;
    const double lowStop = g.s - NeedleOvertravel;
    const double highStop = g.s + g.angle + NeedleOvertravel;
    // The position is single precision: compared at that precision, 12.3 given as a float (a
    // hair above 12.3) stands on the stop instead of resting past it.
    const float v = static_cast<float>(value);
    if (v > static_cast<float>(g.scale + NeedleOvertravel / degreesPerUnit))
        return {highStop, NeedleRange::Over};
    if (v < static_cast<float>(-NeedleOvertravel / degreesPerUnit))
        return {lowStop, NeedleRange::Under};
    return {std::clamp(g.s + degreesPerUnit * value, lowStop, highStop), NeedleRange::Within};
}

double NeedleAngle(const GaugeGeometry &g, double value)
{
    return PlaceNeedle(g, value).angle;
}

QPoint NeedleStart(const GaugeGeometry &g)
{
    return {static_cast<int>(std::trunc(g.px)), RoundHalfEven(g.py)};
}

QPoint NeedleEnd(const GaugeGeometry &g, double value)
{
    return NeedleEndAt(g, NeedleAngle(g, value));
}

QPoint NeedleEndAt(const GaugeGeometry &g, double angle)
{
    const QPoint rim = PixelAt(g, angle, g.R);
    const bool overScale = angle >= g.s && angle <= g.s + g.angle;
    if (overScale || !g.face.isValid() || g.face.contains(rim))
        return rim;
    // Past an end mark the rim runs out of the face: as far along the needle as the face's
    // rectangle reaches...
    const double dx = -CosDeg(angle);
    const double dy = -SinDeg(angle);
    double r = g.R;
    if (dx > 0)
        r = std::min(r, (g.face.right() - g.px) / dx);
    else if (dx < 0)
        r = std::min(r, (g.face.left() - g.px) / dx);
    if (dy > 0)
        r = std::min(r, (g.face.bottom() - g.py) / dy);
    else if (dy < 0)
        r = std::min(r, (g.face.top() - g.py) / dy);
    // ...and in by half pixels until the pixel it is drawn on lies there as well.
    r = std::max(0.0, r);
    while (r > 0 && !g.face.contains(PixelAt(g, angle, r)))
        r = std::max(0.0, r - 0.5);
    return PixelAt(g, angle, r);
}

double MainTickAngle(const GaugeGeometry &g, int intervals, int i)
{
    return g.s + i * g.angle / intervals;
}

namespace
{

// Ticks at `intervals` equal steps over the scale, each `length` pixels in from the rim.
std::vector<TickSegment> EvenTicks(const GaugeGeometry &g, int intervals, int length)
{
    std::vector<TickSegment> ticks;
    if (intervals <= 0)
        return ticks;
    ticks.reserve(intervals + 1);
    for (int i = 0; i <= intervals; ++i) {
        const double t = MainTickAngle(g, intervals, i);
        ticks.push_back({PixelAt(g, t, g.R - length), PixelAt(g, t, g.R)});
    }
    return ticks;
}

} // namespace

std::vector<TickSegment> SubTickSegments(const GaugeGeometry &g, const GaugeSettings &settings)
{
    return EvenTicks(g, SubTicksPerMain * std::max(0, settings.NumberMainTicks),
                     settings.LengthSubTicks);
}

std::vector<TickSegment> MainTickSegments(const GaugeGeometry &g, const GaugeSettings &settings)
{
    return EvenTicks(g, settings.NumberMainTicks, settings.LengthMainTicks);
}

std::vector<NumberAnchor> NumberAnchors(const GaugeGeometry &g, const GaugeSettings &settings)
{
    std::vector<NumberAnchor> anchors;
    const int n = settings.NumberMainTicks;
    if (n <= 0)
        return anchors;
    anchors.reserve(n + 1);
    const double r = g.R - settings.LengthMainTicks - 5;
    for (int i = 0; i <= n; ++i) {
        const double t = MainTickAngle(g, n, i);
        NumberAnchor a;
        a.text = QString::number(i * settings.Scale / n);
        a.top = RoundHalfEven(PointAt(g, t, r).y());
        // Each further mark sits one pixel further in, keeping wide numbers off the ticks.
        a.centreX = PointAt(g, t, r - i).x();
        anchors.push_back(a);
    }
    return anchors;
}

QPoint NumberTopLeft(const NumberAnchor &anchor, int textWidth)
{
    return {RoundHalfEven(anchor.centreX - textWidth / 2.0), anchor.top};
}

QPolygon RangeSign(const GaugeGeometry &g, const GaugeSettings &settings, QSize size,
                   NeedleRange range)
{
    if (range == NeedleRange::Within || g.scale <= 0 || g.angle <= 0)
        return {};
    // Tip to base along the scale, and the base's width across it, in pixels.
    constexpr double Length = 16;
    constexpr double Width = 12;
    // Clear space between the resting needle and the sign's nearest corner.
    constexpr double Gap = 3;
    const double turn = range == NeedleRange::Over ? 1.0 : -1.0;
    const double stop =
        range == NeedleRange::Over ? g.s + g.angle + NeedleOvertravel : g.s - NeedleOvertravel;
    // Inside the margin (or the frame), a pixel off it.
    const int inset = settings.Options.testFlag(FaceOption::ShowMargin) ? settings.Margin + 2 : 3;
    const QRect room = QRect(QPoint(0, 0), size).adjusted(inset, inset, -inset, -inset);
    const double hub = std::max(0, settings.CenterRadius) + Length;
    // On the tick band if it fits there, else as near to it as the room allows.
    for (double r = g.R - settings.LengthMainTicks / 2.0; r > hub + Width; r -= 1) {
        // The angle past the stop at which the base's inner corner keeps Gap from the needle:
        // (r - Width/2) sin d - (Length/2) cos d = Gap.
        const double a = r - Width / 2;
        const double b = Length / 2;
        const double d = std::atan2(b, a) + std::asin(std::min(1.0, Gap / std::hypot(a, b)));
        const double centre = stop + turn * d * 180.0 / std::numbers::pi;
        const QPointF c = PointAt(g, centre, r);
        // Along the scale the way the value left it, and outward from the pivot.
        const QPointF along = QPointF(SinDeg(centre), -CosDeg(centre)) * turn;
        const QPointF out(-CosDeg(centre), -SinDeg(centre));
        const QPointF corners[] = {c + along * (Length / 2),
                                   c - along * (Length / 2) + out * (Width / 2),
                                   c - along * (Length / 2) - out * (Width / 2)};
        QPolygon sign;
        for (const QPointF &p : corners)
            sign << QPoint(RoundHalfEven(p.x()), RoundHalfEven(p.y()));
        if (room.contains(sign.boundingRect()))
            return sign;
    }
    return {};
}

QRect RangeValueBox(const GaugeGeometry &g, const GaugeSettings &settings, QSize size,
                    NeedleRange range, const QPolygon &sign, QSize boxSize)
{
    if (range == NeedleRange::Within || sign.isEmpty() || boxSize.isEmpty())
        return {};
    // Clear space between the box and the sign, the needle and the hub.
    constexpr double Gap = 3;
    const bool over = range == NeedleRange::Over;
    const double stop = over ? g.s + g.angle + NeedleOvertravel : g.s - NeedleOvertravel;
    // The same room as the sign's.
    const int inset = settings.Options.testFlag(FaceOption::ShowMargin) ? settings.Margin + 2 : 3;
    const QRect room = QRect(QPoint(0, 0), size).adjusted(inset, inset, -inset, -inset);
    const QPointF pivot(g.px, g.py);
    const QPointF toStop = PointAt(g, stop, g.R) - pivot;
    const double length = std::hypot(toStop.x(), toStop.y());
    const double hub = std::max(0, settings.CenterRadius) + Gap;
    if (length <= 0)
        return {};
    // How far a point lies beyond the resting needle's line, away from the scale.
    const auto beyondNeedle = [&](QPointF p) {
        const QPointF v = p - pivot;
        const double across = (toStop.x() * v.y() - toStop.y() * v.x()) / length;
        return over ? across : -across;
    };
    const int left = over ? room.right() + 1 - boxSize.width() : room.left();
    for (int top = sign.boundingRect().bottom() + 1 + int(Gap);
         top + boxSize.height() - 1 <= room.bottom(); ++top) {
        const QRect box(QPoint(left, top), boxSize);
        if (!room.contains(box))
            return {};
        const QPointF corners[] = {box.topLeft(), box.topRight() + QPointF(1, 0),
                                   box.bottomLeft() + QPointF(0, 1),
                                   box.bottomRight() + QPointF(1, 1)};
        const bool clear = std::all_of(std::begin(corners), std::end(corners),
                                       [&](QPointF c) { return beyondNeedle(c) >= Gap; });
        // The hub: the box's nearest point to the pivot keeps its distance.
        const QPointF nearest(std::clamp(pivot.x(), double(box.left()), box.right() + 1.0),
                              std::clamp(pivot.y(), double(box.top()), box.bottom() + 1.0));
        const QPointF toHub = nearest - pivot;
        if (clear && std::hypot(toHub.x(), toHub.y()) >= hub)
            return box;
    }
    return {};
}

QPoint CaptionTopLeft(const GaugeGeometry &g, int textWidth)
{
    return {RoundHalfEven(g.px - textWidth / 2.0), RoundHalfEven(g.py - g.R / 2.0)};
}

} // namespace display
