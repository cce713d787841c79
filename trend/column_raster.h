#pragma once

#include <cstddef>
#include <cstdint>

namespace trend
{

// Pixels columns left..right-1, rows top..bottom-1.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Draws one-pixel lines straight into 32-bit pixels, one pixel column at a time: each column
// gets the rows that the line passes over within it, and nothing else decides its pixels. So
// a column comes out the same whatever was drawn around it and whichever columns are drawn: a
// chart scrolled by whole columns and given only its new columns is the chart drawn anew. It is
// also the cheapest way to draw a strip chart whose columns span the plot's height (one run of
// stores per column, no outline, no edges).
//
// Pixel column j covers x in [j, j+1), row r covers y in [r, r+1).
class ColumnRaster
{
  public:
    // `bits` is the first pixel of row 0, `stride` pixels from one row to the next; only the
    // pixels inside `clip` are written.
    ColumnRaster(std::uint32_t *bits, std::ptrdiff_t stride, PixelBox clip, std::uint32_t colour)
        : bits_(bits), stride_(stride), clip_(clip), colour_(colour)
    {
    }

    void MoveTo(double x, double y)
    {
        x_ = x;
        y_ = y;
        penDown_ = true;
    }
    void LineTo(double x, double y);

  private:
    void segment(double x0, double y0, double x1, double y1) const;
    void run(int column, double ya, double yb) const;

    std::uint32_t *bits_;
    std::ptrdiff_t stride_;
    PixelBox clip_;
    std::uint32_t colour_;
    double x_ = 0.0;
    double y_ = 0.0;
    bool penDown_ = false;
};

} // namespace trend
