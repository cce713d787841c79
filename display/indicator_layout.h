#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace display
{

// What one digit cell of the indicator shows.
struct IndicatorCell {
    char symbol = ' ';
    bool point = false;
    bool operator==(const IndicatorCell &) const = default;
};

// Lays `text` out on `cells` digit cells. A full stop or comma right after a character that is not
// itself a point lights that character's decimal point; any other character takes a cell. A short
// text is right-aligned; a long one is cut (never rounded) after the last cell.
std::vector<IndicatorCell> LayoutIndicatorCells(std::string_view text, int cells);

// How many characters from the start of `text` the cells show; the rest is cut. The shown
// digits are that prefix, which is what the indicator says to assistive technology.
std::size_t ShownLength(std::string_view text, int cells);

// Seven segments, bit i for segment i: top, upper right, lower right, bottom, lower left,
// upper left, middle.
enum Segment : std::uint8_t {
    SegTop = 1 << 0,
    SegUpperRight = 1 << 1,
    SegLowerRight = 1 << 2,
    SegBottom = 1 << 3,
    SegLowerLeft = 1 << 4,
    SegUpperLeft = 1 << 5,
    SegMiddle = 1 << 6,
};
constexpr int SegmentCount = 7;

// The lit segments of a character; 0 (nothing lit) for blanks and characters without a form.
std::uint8_t SegmentsFor(char symbol);

} // namespace display
