#pragma once

#include "display/indicator_layout.h"

#include <string>
#include <string_view>
#include <vector>

// The reading text and the indicator's cells written a second time from their rules, the text
// by exact big-number arithmetic rather than the library's shortest-digits conversion.
namespace reference
{

// The general number format with 15 significant digits of the exact value of a float.
std::string VoltsText(float volts, char separator);

// The cells of an indicator with `cells` digit cells showing `text`.
std::vector<display::IndicatorCell> IndicatorCells(std::string_view text, int cells);

} // namespace reference
