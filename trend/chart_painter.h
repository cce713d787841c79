#pragma once

#include "trend/axis_ticks.h"
#include "trend/chart_geometry.h"
#include "trend/chart_view.h"
#include "trend/local_time.h"
#include "trend/session_store.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPolygonF>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

class QPainter;

namespace trend
{

struct CurveLook {
    QString name;
    QColor colour;
    bool visible = true;
};

// Everything one picture of the chart shows.
struct ChartContent {
    const SessionStore *store = nullptr;
    std::vector<CurveLook> curves; // one per curve of the store
    TimeRange time;
    VoltsRange volts;
    UtcOffsetAt utcOffsetAt = LocalUtcOffsetMinutes; // the local time the time axis reads in
    QString title;                                   // above the plot; none when empty
    bool legend = false; // the visible curves' names and colours above the plot
    QString emptyText;   // in the plot when it holds no reading
};

// A label of the time axis: its text, centred on x.
struct TimeLabel {
    double x = 0.0;
    QString text;
    bool operator==(const TimeLabel &) const = default;
};

// Draws the session as a strip chart: volts against local time, a grid at round values, one
// line per visible curve with at most one entry (first, lowest, highest, last reading) per pixel
// column (so the cost follows the picture's width, not the session's length), broken where the
// readings pause. Every reading is drawn at its column's centre.
// The same drawing serves the window, its saved pictures and meterlog's plots, on any paint
// device: the lines are clipped here, not by the device (an SVG file keeps no clip), and each
// curve is one path. On a plain 32-bit image with 1 px lines and no antialiasing (the window's
// picture) the curves are drawn column by column into the pixels (see ColumnRaster): exact for
// any stretch of columns, so the window can move its picture and draw only the columns it lacks.
class ChartPainter
{
  public:
    // Where everything goes in a picture. It follows from the size, the time and volts shown and
    // the texts; the window keeps it between pictures that share them.
    struct Layout {
        PlotArea plot;
        std::vector<double> voltsTicks;
        double voltsStep = 1.0;
        std::vector<TimeTick> timeTicks;
        std::int64_t timeStep = 1000;
        std::vector<TimeLabel> timeLabels;
        int titleHeight = 0;
        int legendHeight = 0;
        int lineHeight = 0;
        bool operator==(const Layout &) const = default;
    };

    explicit ChartPainter(const QFont &font) : font_(font) {}

    // Width of the curves' lines in pixels, the same at every slope. 1 (the default) draws
    // hairlines, by far the cheapest on pixels: the window redraws with them. Wider lines suit a
    // picture drawn once.
    void SetLineWidth(double width) { lineWidth_ = width; }

    static QColor BackgroundColour();

    // The plot area alone: it does not depend on the time shown.
    PlotArea Plot(QSize size, const ChartContent &content) const;
    Layout LayoutOf(QSize size, const ChartContent &content) const;

    void Paint(QPainter &painter, QSize size, const ChartContent &content) const;
    // The same with a layout kept from LayoutOf(size, content).
    void Paint(QPainter &painter, const Layout &layout, QSize size,
               const ChartContent &content) const;
    // The parts of a picture: everything outside the plot area (title, legend, frame, ticks,
    // their labels, the axes' titles), and the plot area's columns from `fromColumn` on
    // (background, grid, curves). Each leaves the other's pixels alone.
    void PaintSurroundings(QPainter &painter, const Layout &layout, QSize size,
                           const ChartContent &content) const;
    void PaintPlot(QPainter &painter, const Layout &layout, const ChartContent &content,
                   int fromColumn = 0) const;
    // The time axis's labels as drawn: left out where one would touch the one before it (the
    // hour that comes twice when summer time ends, at a step of two hours or more).
    std::vector<TimeLabel> TimeLabels(QSize size, const ChartContent &content) const;

    // The curve's line as drawn on the plot: polylines inside the plot area.
    static std::vector<QPolygonF> CurveLines(const CurveReadings &curve, const PlotArea &area,
                                             const TimeRange &time, const VoltsRange &volts);
    // Those polylines as one path (a vector picture's curve).
    static QPainterPath PathOf(const std::vector<QPolygonF> &lines);

  private:
    Layout plotLayout(QSize size, const ChartContent &content) const;
    void drawCurve(QPainter &p, const std::vector<QPolygonF> &lines, const QColor &colour) const;
    bool drawsIntoPixels(const QPainter &p) const;
    void drawWideLines(QPainter &p, const std::vector<QPolygonF> &lines,
                       const QColor &colour) const;

    QFont font_;
    double lineWidth_ = 1.0;
};

} // namespace trend
