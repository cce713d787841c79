#include "trend/trend_curves.h"

#include "core/record_line.h"

#include <QCoreApplication>

namespace trend
{

QColor InputColour(int input)
{
    // Colours told apart also by readers with the common colour-vision deficiencies, dark
    // enough for a thin line on white.
    switch (input) {
    case 0:
        return {0, 114, 178}; // blue
    case 1:
        return {213, 94, 0}; // vermilion
    case 2:
        return {0, 158, 115}; // bluish green
    case 3:
        return {122, 50, 148}; // purple
    default:
        return {0, 70, 160};
    }
}

std::vector<TrendCurve> SingleInputCurves()
{
    return {{QCoreApplication::translate("trend::TrendCurve", "Voltios"), core::NoInput,
             InputColour(core::NoInput)}};
}

std::vector<TrendCurve> FourInputCurves()
{
    std::vector<TrendCurve> curves;
    for (int input = 0; input < 4; ++input)
        curves.push_back({QStringLiteral("A%1").arg(input), input, InputColour(input)});
    return curves;
}

} // namespace trend
