#pragma once

#include <QColor>
#include <QString>

#include <vector>

namespace trend
{

// One curve of the trend: its name in the legend, the input whose readings it draws
// (core::NoInput for the single-channel meter) and its colour.
struct TrendCurve {
    QString name;
    int input = -1;
    QColor colour;
};

// unimeter's one curve, "Voltios".
std::vector<TrendCurve> SingleInputCurves();
// quadmeter's four, A0 to A3, each its own colour.
std::vector<TrendCurve> FourInputCurves();
// The colour of an input's curve (0..3; any other: the single curve's).
QColor InputColour(int input);

} // namespace trend
