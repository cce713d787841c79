/*
 * Checks how a reading's text is spread over a fixed number of indicator cells, how many of its
 * characters those cells show, and which segments draw a symbol. The layout tests turn the cells
 * back into text with a small helper, so each expected result reads like the display itself. The
 * length tests use the same cutting rules, but count characters of the source text, points
 * included.
 */
#include "display/indicator_layout.h"

#include <gtest/gtest.h>
#include <string>

namespace display
{
namespace
{

// Cells written as text: a symbol, followed by '.' when its point is lit; '_' is a blank cell.
std::string Show(const std::vector<IndicatorCell> &cells)
{
    std::string out;
    for (const IndicatorCell &c : cells) {
        if (!out.empty())
            out += ' ';
        // A blank is written as '_' to keep it visible between the separating spaces.
        out += c.symbol == ' ' ? '_' : c.symbol;
        if (c.point)
            out += '.';
    }
    return out;
}

TEST(LayoutIndicatorCells, ReadingTextsOnThreeCells)
{
    // A point takes no cell of its own when a symbol precedes it: "16.11328125" puts 1, then 6
    // with its point, then 1 in the three cells. A point with no symbol to sit on, leading or
    // straight after another point, gets a blank cell, so "1..2" fills all three. Short texts are
    // padded with blanks on the left, long ones lose their tail.
    const struct {
        const char *name;
        const char *text;
        const char *shown;
    } rows[] = {
        {"start-up and disconnect", "0", "_ _ 0"},
        {"reading 1", "0.0537109375", "0. 0 5"},
        {"reading 100", "5.37109375", "5. 3 7"},
        {"reading 186, cut not rounded", "9.990234375", "9. 9 9"},
        {"reading 300", "16.11328125", "1 6. 1"},
        {"reading 512 with a full stop", "27.5", "2 7. 5"},
        {"reading 512 with a comma", "27,5", "2 7. 5"},
        {"reading 1023", "54.9462890625", "5 4. 9"},
        {"reading 1024", "55", "_ 5 5"},
        {"reading 4095, point after the last cell", "219.9462890625", "2 1 9."},
        {"reading 32768", "1760", "1 7 6"},
        {"reading 65535", "3519.9462890625", "3 5 1"},
        {"trailing point", "5.", "_ _ 5."},
        {"leading point", ".5", "_ _. 5"},
        {"too long", "12345", "1 2 3"},
        {"leading comma", ",5", "_ _. 5"},
        {"two points", "1..2", "1. _. 2"},
        {"leading point filling all cells", ".55", "_. 5 5"},
        {"lone point", ".", "_ _ _."},
        {"empty", "", "_ _ _"},
        {"minus", "-1.5", "- 1. 5"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Show(LayoutIndicatorCells(row.text, 3)), row.shown);
    }
}

TEST(LayoutIndicatorCells, OtherCellCounts)
{
    EXPECT_EQ(Show(LayoutIndicatorCells("27.5", 5)), "_ _ 2 7. 5");
    EXPECT_EQ(Show(LayoutIndicatorCells("27.5", 1)), "2");
    // The leading point's blank cell uses up the only cell, so the 5 is cut.
    EXPECT_EQ(Show(LayoutIndicatorCells(".5", 1)), "_.");
    EXPECT_TRUE(LayoutIndicatorCells("27.5", 0).empty());
    // A negative count must act like zero and give no cells.
    EXPECT_TRUE(LayoutIndicatorCells("27.5", -3).empty());
}

TEST(LayoutIndicatorCells, EveryReadingTextFillsThreeCells)
{
    // Reading texts other than "0" and "55" have at least three digits.
    for (const char *text : {"0.0009765625", "100.5", "999.9", "1000", "8.59375", "10.25"}) {
        SCOPED_TRACE(text);
        const auto cells = LayoutIndicatorCells(text, 3);
        // Stops here on a wrong size, so that cells[0] below is not read from an empty vector.
        ASSERT_EQ(cells.size(), 3u);
        EXPECT_NE(cells[0].symbol, ' ');
    }
}

// What the cells show is a prefix of the text: cut, never rounded, and the point that follows
// the last cell still lit on it.
TEST(ShownLength, ThePrefixTheCellsShow)
{
    const struct {
        const char *name;
        const char *text;
        int cells;
        const char *shown;
    } rows[] = {
        {"start-up", "0", 3, "0"},
        {"reading 1", "0.0537109375", 3, "0.05"},
        {"over the dial", "35.986328125", 3, "35.9"},
        {"the largest reading", "54.9462890625", 3, "54.9"},
        {"a decimal comma", "12,353515625", 3, "12,3"},
        {"point after the last cell", "123.4", 3, "123."},
        {"four digits", "1000", 3, "100"},
        {"a leading point", ".12345", 3, ".12"},
        {"two points", "1..5", 3, "1..5"},
        {"empty", "", 3, ""},
        {"no cells", "12.5", 0, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string_view text(row.text);
        // The length counts characters, not cells: "0.0537109375" fills three cells with 0, 0 and
        // 5, and the point makes it four characters, "0.05". In "1..5" the second point takes a
        // cell, so all four characters are shown.
        EXPECT_EQ(text.substr(0, ShownLength(text, row.cells)), row.shown);
    }
}

TEST(SegmentsFor, DigitShapes)
{
    // One bit for each of the seven segments. Masking with it also clears the high bits that ~
    // sets when it widens to int, so a result such as all & ~SegMiddle fits the 8-bit field.
    const std::uint8_t all = 0x7f;
    const struct {
        char symbol;
        std::uint8_t segments;
    } rows[] = {
        {'0', all & ~SegMiddle},
        {'1', SegUpperRight | SegLowerRight},
        {'2', SegTop | SegUpperRight | SegMiddle | SegLowerLeft | SegBottom},
        {'3', SegTop | SegUpperRight | SegMiddle | SegLowerRight | SegBottom},
        {'4', SegUpperLeft | SegUpperRight | SegMiddle | SegLowerRight},
        {'5', SegTop | SegUpperLeft | SegMiddle | SegLowerRight | SegBottom},
        {'6', all & ~SegUpperRight}, // with its top bar
        {'7', SegTop | SegUpperRight | SegLowerRight},
        {'8', all},
        {'9', all & ~SegLowerLeft}, // with its bottom bar
        {'-', SegMiddle},
        {'_', SegBottom},
        {' ', 0},
        {'?', 0},
        {'\x7f', 0},
        {'.', 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(1, row.symbol));
        // A symbol without a shape, the point included, must give no segments; the point is lit
        // through the cell's own flag.
        EXPECT_EQ(SegmentsFor(row.symbol), row.segments);
    }
}

} // namespace
} // namespace display
