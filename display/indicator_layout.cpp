/*
 * Turns a short text into what a row of seven-segment cells must light. LayoutIndicatorCells pairs
 * characters with cells, folding a point into the cell before it, and SegmentsFor then gives the
 * segment bits for a cell's symbol. ShownLength works out separately how much of the text those
 * cells hold. It and the layout must follow the same joining rule, or the reported prefix would
 * differ from the digits drawn.
 */
#include "display/indicator_layout.h"

#include <array>

namespace display
{

namespace
{

bool IsPoint(char c)
{
    return c == '.' || c == ',';
}

// Whether text[i] lights the point of the cell before it instead of taking a cell.
bool JoinsPrevious(std::string_view text, std::size_t i)
{
    // The i > 0 test has to come before text[i - 1] is read. Of two points in a row the second
    // does not join: "1..2" takes three cells, the middle one blank with its point lit.
    return IsPoint(text[i]) && i > 0 && !IsPoint(text[i - 1]);
}

int CellsNeeded(std::string_view text, int cells)
{
    int needed = 0;
    // Counting stops at the cell limit, so the caller's padding, cells - needed, cannot go
    // negative however long the text is.
    for (std::size_t i = 0; i < text.size() && needed < cells; ++i)
        if (!JoinsPrevious(text, i))
            ++needed;
    return needed;
}

struct Form {
    char symbol;
    std::uint8_t segments;
};

constexpr std::uint8_t Seg(std::initializer_list<Segment> list)
{
    std::uint8_t bits = 0;
    for (Segment s : list)
        bits |= s;
    return bits;
}

// Symbols are matched by exact case: 'C' and 'c' have different shapes, and 'B' has none although
// 'b' does. 'L', for example, is 32 + 16 + 8 = 56.
constexpr std::array forms{
    Form{'0', Seg({SegTop, SegUpperRight, SegLowerRight, SegBottom, SegLowerLeft, SegUpperLeft})},
    Form{'1', Seg({SegUpperRight, SegLowerRight})},
    Form{'2', Seg({SegTop, SegUpperRight, SegMiddle, SegLowerLeft, SegBottom})},
    Form{'3', Seg({SegTop, SegUpperRight, SegMiddle, SegLowerRight, SegBottom})},
    Form{'4', Seg({SegUpperLeft, SegMiddle, SegUpperRight, SegLowerRight})},
    Form{'5', Seg({SegTop, SegUpperLeft, SegMiddle, SegLowerRight, SegBottom})},
    Form{'6', Seg({SegTop, SegUpperLeft, SegMiddle, SegLowerLeft, SegLowerRight, SegBottom})},
    Form{'7', Seg({SegTop, SegUpperRight, SegLowerRight})},
    Form{'8', Seg({SegTop, SegUpperRight, SegLowerRight, SegBottom, SegLowerLeft, SegUpperLeft,
                   SegMiddle})},
    Form{'9', Seg({SegTop, SegUpperLeft, SegUpperRight, SegMiddle, SegLowerRight, SegBottom})},
    Form{'-', Seg({SegMiddle})},
    Form{'_', Seg({SegBottom})},
    Form{'A', Seg({SegTop, SegUpperLeft, SegUpperRight, SegMiddle, SegLowerLeft, SegLowerRight})},
    Form{'b', Seg({SegUpperLeft, SegMiddle, SegLowerLeft, SegLowerRight, SegBottom})},
    Form{'C', Seg({SegTop, SegUpperLeft, SegLowerLeft, SegBottom})},
    Form{'c', Seg({SegMiddle, SegLowerLeft, SegBottom})},
    Form{'d', Seg({SegUpperRight, SegMiddle, SegLowerLeft, SegLowerRight, SegBottom})},
    Form{'E', Seg({SegTop, SegUpperLeft, SegMiddle, SegLowerLeft, SegBottom})},
    Form{'F', Seg({SegTop, SegUpperLeft, SegMiddle, SegLowerLeft})},
    Form{'H', Seg({SegUpperLeft, SegUpperRight, SegMiddle, SegLowerLeft, SegLowerRight})},
    Form{'h', Seg({SegUpperLeft, SegMiddle, SegLowerLeft, SegLowerRight})},
    Form{'L', Seg({SegUpperLeft, SegLowerLeft, SegBottom})},
    Form{'n', Seg({SegMiddle, SegLowerLeft, SegLowerRight})},
    Form{'o', Seg({SegMiddle, SegLowerLeft, SegLowerRight, SegBottom})},
    Form{'P', Seg({SegTop, SegUpperLeft, SegUpperRight, SegMiddle, SegLowerLeft})},
    Form{'r', Seg({SegMiddle, SegLowerLeft})},
    Form{'U', Seg({SegUpperLeft, SegUpperRight, SegLowerLeft, SegLowerRight, SegBottom})},
    Form{'u', Seg({SegLowerLeft, SegLowerRight, SegBottom})},
};

} // namespace

std::vector<IndicatorCell> LayoutIndicatorCells(std::string_view text, int cells)
{
    std::vector<IndicatorCell> out;
    if (cells <= 0)
        return out;
    out.reserve(cells);
    const int needed = CellsNeeded(text, cells);
    int pad = cells - needed;
    // A leading point goes on a blank of its own, so the blank ahead of it carries it.
    if (pad > 0 && !text.empty() && IsPoint(text.front()))
        ++pad;
    // Pad cells and text form one sequence, laid out by the same rule.
    const std::size_t total = pad + text.size();
    // Example: ".5" on three cells needs two, so pad is 1 and is raised to 2; the sequence of
    // blank, blank, point, 5 then fills exactly three cells, the second carrying the point.
    const auto at = [&](std::size_t i) { return i < std::size_t(pad) ? ' ' : text[i - pad]; };
    for (std::size_t i = 0; i < total; ++i) {
        const char c = at(i);
        const bool joins = IsPoint(c) && i > 0 && !IsPoint(at(i - 1));
        // This comes before the check for a full row, so "123.4" on three cells still lights the
        // point after 3 and is cut at 4. out.back() is valid because the first position never
        // joins.
        if (joins) {
            out.back().point = true;
            continue;
        }
        if (int(out.size()) == cells)
            break;
        if (IsPoint(c))
            out.push_back({' ', true});
        else
            out.push_back({c, false});
    }
    return out;
}

std::size_t ShownLength(std::string_view text, int cells)
{
    if (cells <= 0)
        return 0;
    // The same count as the layout's: padding takes no character, so only the cut matters.
    int used = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A joining point is passed over even when all cells are used, as in the layout: "123.4"
        // on three cells gives 4, the length of "123.".
        if (JoinsPrevious(text, i))
            continue;
        if (used == cells)
            return i;
        ++used;
    }
    return text.size();
}

std::uint8_t SegmentsFor(char symbol)
{
    for (const Form &f : forms)
        if (f.symbol == symbol)
            return f.segments;
    return 0;
}

} // namespace display
