#pragma once

#include "trend/chart_geometry.h"
#include "trend/trend_curves.h"

#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <optional>

// Reading a drawn chart back: where its plot is, and whether a curve passes a point.
namespace trendtest
{

inline bool Near(QColor a, QColor b, int tolerance = 70)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <=
           tolerance;
}

// The plot's frame: the grey rectangle around it (the area is what lies inside).
inline std::optional<trend::PlotArea> FindPlot(const QImage &image)
{
    const QColor frame(110, 110, 110);
    const int midY = image.height() / 2;
    int left = -1, right = -1;
    for (int x = 0; x < image.width() && left < 0; ++x)
        if (Near(image.pixelColor(x, midY), frame, 20) &&
            Near(image.pixelColor(x, midY + 7), frame, 20))
            left = x;
    for (int x = image.width() - 1; x > left && right < 0; --x)
        if (Near(image.pixelColor(x, midY), frame, 20) &&
            Near(image.pixelColor(x, midY + 7), frame, 20))
            right = x;
    if (left < 0 || right <= left)
        return std::nullopt;
    const int midX = (left + right) / 2;
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height() && top < 0; ++y)
        if (Near(image.pixelColor(midX, y), frame, 20) &&
            Near(image.pixelColor(midX + 7, y), frame, 20))
            top = y;
    for (int y = image.height() - 1; y > top && bottom < 0; --y)
        if (Near(image.pixelColor(midX, y), frame, 20) &&
            Near(image.pixelColor(midX + 7, y), frame, 20))
            bottom = y;
    if (top < 0 || bottom <= top)
        return std::nullopt;
    return trend::PlotArea{left + 1, top + 1, right - left - 1, bottom - top - 1};
}

inline int Distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// Whether a pixel is drawn in the colour: closer to it than to the background, the grid or any
// other curve (an antialiased line is lighter than its colour at its edges).
inline bool Drawn(QColor pixel, QColor colour)
{
    const int d = Distance(pixel, colour);
    if (d > 150)
        return false;
    for (const QColor other : {trend::InputColour(0), trend::InputColour(1), trend::InputColour(2),
                               trend::InputColour(3), trend::InputColour(-1), QColor(Qt::white),
                               QColor(226, 226, 226), QColor(110, 110, 110), QColor(Qt::black)})
        if (other != colour && Distance(pixel, other) < d)
            return false;
    return true;
}

// Whether a pixel of the colour lies within `reach` rows of (x, y).
inline bool CurveAt(const QImage &image, int x, double y, QColor colour, int reach = 1)
{
    const int row = int(std::floor(y));
    for (int r = row - reach; r <= row + reach; ++r)
        if (r >= 0 && r < image.height() && Drawn(image.pixelColor(x, r), colour))
            return true;
    return false;
}

// Whether the colour appears anywhere in the columns [x0, x1] of the plot.
inline bool ColourInColumns(const QImage &image, const trend::PlotArea &a, int x0, int x1,
                            QColor colour)
{
    for (int x = x0; x <= x1; ++x)
        for (int y = a.top; y < a.top + a.height; ++y)
            if (Drawn(image.pixelColor(x, y), colour))
                return true;
    return false;
}

} // namespace trendtest
