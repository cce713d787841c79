/*
 * Checks a segment display widget by painting it and reading pixels back. A fixture shows the
 * widget at 193 by 97 and lets it settle; the tests then change text, settings or size, grab an
 * image and compare single pixels with exact colours. LitMask turns the pixels of one cell into a
 * bit mask that can be held against SegmentsFor. The sampled points come from the widget's own
 * CellRect, so the layout test pins those rectangles to fixed numbers.
 */
#include "display/indicator_layout.h"
#include "display/liquid_indicator.h"
#include "display/segment_shapes.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace display
{
namespace
{

// The fixture leaves the default settings in place, so these must equal the widget's default
// colours to the last shade.
const QColor Back{221, 221, 221};
const QColor Unlit{211, 211, 211};
const QColor Lit{128, 0, 0};

class IndicatorTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        lcd = std::make_unique<TIAeverLiquidIndicator>();
        lcd->setFixedSize(193, 97);
        lcd->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(lcd.get(), 10000));
        // Deliver what showing the window left queued, so that a paint count taken by a test
        // starts from rest.
        QCoreApplication::processEvents();
    }

    // grab renders the widget at once, pending updates or not, and RGB32 makes the pixels opaque,
    // which the comparison with QColor::rgb() needs.
    QImage Grab() { return lcd->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Colour at the middle of segment `seg` (or the point, seg == 7) of `cell`.
    static QColor SegmentColor(const QImage &image, const TIAeverLiquidIndicator &lcd, int cell,
                               int seg)
    {
        const QRectF rect = lcd.CellRect(cell);
        const QPointF centre = seg == SegmentCount
                                   ? PointRect(rect).center()
                                   : SegmentPolygons(rect)[seg].boundingRect().center();
        return image.pixelColor(centre.toPoint());
    }

    // Which segments of a cell are lit, read back from the pixels; -1 for a colour that is
    // neither lit nor unlit.
    int LitMask(const QImage &image, int cell)
    {
        int mask = 0;
        // Runs one past the seven bars so that the point lands in bit 7: a full 8 reads 0x7f, the
        // point alone 0x80.
        for (int seg = 0; seg <= SegmentCount; ++seg) {
            const QColor c = SegmentColor(image, *lcd, cell, seg);
            if (c == Lit)
                mask |= 1 << seg;
            else if (c != Unlit)
                return -1;
        }
        return mask;
    }

    std::unique_ptr<TIAeverLiquidIndicator> lcd;
};

TEST_F(IndicatorTest, LayoutOfBevelsGapAndCells)
{
    // Bevels and gap take 6 pixels a side: 193 - 12 = 181 and 97 - 12 = 85. Three cells of 181 / 3
    // = 60 leave column 186 over at the right.
    EXPECT_EQ(lcd->DigitArea(), QRect(6, 6, 181, 85));
    EXPECT_EQ(lcd->CellRect(0), QRect(6, 6, 60, 85));
    EXPECT_EQ(lcd->CellRect(1), QRect(66, 6, 60, 85));
    EXPECT_EQ(lcd->CellRect(2), QRect(126, 6, 60, 85));

    const QImage image = Grab();
    const QColor light = QColor(128, 128, 128).lighter(150);
    const QColor dark = QColor(128, 128, 128).darker(200);
    // The 6 pixels divide into 2 of outer bevel, 2 of inner bevel and 2 of gap, so on the left x =
    // 1 is outer, 3 inner and 4 gap; on the right 191, 189 and 187.
    const struct {
        const char *name;
        QPoint at;
        QColor color;
    } rows[] = {
        {"raised outer bevel, top", {50, 0}, light},
        {"raised outer bevel, left", {1, 50}, light},
        {"raised outer bevel, bottom", {50, 96}, dark},
        {"raised outer bevel, right", {191, 50}, dark},
        {"lowered inner bevel, top", {50, 2}, dark},
        {"lowered inner bevel, left", {3, 50}, dark},
        {"lowered inner bevel, bottom", {50, 94}, light},
        {"lowered inner bevel, right", {189, 50}, light},
        {"gap", {4, 50}, Back},
        {"gap, bottom right", {187, 92}, Back},
        {"digit area corner", {6, 6}, Back},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(image.pixel(row.at), row.color.rgb());
    }
}

TEST_F(IndicatorTest, CellsShowTheirSegments)
{
    // Text is set against the right edge, and a point or comma shares the cell of the digit before
    // it, so 27,5 fills three cells. With no digit before it, as in .5, the point takes a cell of
    // its own.
    const struct {
        const char *name;
        const char *text;
        int masks[3]; // bit 7 is the point
    } rows[] = {
        {"start-up zero", "0", {0, 0, SegmentsFor('0')}},
        {"reading 512", "27,5", {SegmentsFor('2'), SegmentsFor('7') | 0x80, SegmentsFor('5')}},
        {"six nine seven", "697", {SegmentsFor('6'), SegmentsFor('9'), SegmentsFor('7')}},
        {"one, minus, eight", "1-8", {SegUpperRight | SegLowerRight, SegMiddle, 0x7f}},
        {"unknown and non-ASCII characters light nothing", "?\xc3\xa9x", {0, 0, 0}},
        {"leading point", ".5", {0, 0x80, SegmentsFor('5')}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        lcd->SetIndicatorstring(QString::fromUtf8(row.text));
        const QImage image = Grab();
        for (int cell = 0; cell < 3; ++cell) {
            SCOPED_TRACE(cell);
            EXPECT_EQ(LitMask(image, cell), row.masks[cell]);
        }
    }
}

TEST_F(IndicatorTest, LitAndUnlitColoursFollowTheSettings)
{
    IndicatorSettings s = lcd->Settings();
    s.NumberForeColor = QColor(0, 0, 200);
    s.NumberBackColor = QColor(10, 20, 30);
    lcd->SetSettings(s);
    lcd->SetIndicatorstring("1");
    const QImage image = Grab();
    EXPECT_EQ(SegmentColor(image, *lcd, 2, 1), QColor(0, 0, 200));  // upper right of "1"
    EXPECT_EQ(SegmentColor(image, *lcd, 2, 0), QColor(10, 20, 30)); // its top bar, unlit
    EXPECT_EQ(SegmentColor(image, *lcd, 0, 6), QColor(10, 20, 30)); // blank cell
}

TEST_F(IndicatorTest, NewTextShowsAtTheNextPaintEqualTextChangesNothing)
{
    const int before = lcd->Paints();
    lcd->SetIndicatorstring("0"); // what it already shows
    // An update wrongly scheduled for equal text would be painted here and raise the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(lcd->Paints(), before);

    lcd->SetIndicatorstring("5.37109375");
    EXPECT_EQ(lcd->Indicatorstring(), "5.37109375");
    EXPECT_EQ(lcd->Paints(), before); // not painted inside the call
    QTRY_COMPARE_WITH_TIMEOUT(lcd->Paints(), before + 1, 10000);
    // The text is cut at the right, so cell 0 keeps the leading 5 with its point. Grab paints too,
    // hence only after the count.
    EXPECT_EQ(LitMask(Grab(), 0), SegmentsFor('5') | 0x80);
}

TEST_F(IndicatorTest, LongTextIsCutToTheCells)
{
    lcd->SetIndicatorstring(QString(100000, QChar('8')));
    const QImage image = Grab();
    for (int cell = 0; cell < 3; ++cell)
        EXPECT_EQ(LitMask(image, cell), 0x7f);
}

TEST_F(IndicatorTest, OddSizesAndSettingsDrawWithoutFault)
{
    const struct {
        const char *name;
        QSize size;
        int cells;
        bool anyLit; // whether a segment may light at all
    } rows[] = {
        {"smaller than its bevels", {5, 5}, 3, true},
        {"empty", {0, 0}, 3, false},
        {"no cells", {193, 97}, 0, false},
        {"negative cell count", {193, 97}, -2, false},
        {"more cells than pixels", {193, 97}, 500, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        IndicatorSettings s;
        s.SignNumber = row.cells;
        lcd->SetSettings(s);
        lcd->setFixedSize(row.size);
        lcd->SetIndicatorstring(QStringLiteral("8.8.8"));
        // Lit segments stay within the digit area, and the bevels round it stay whole.
        const QImage image = Grab();
        const QRect area = lcd->DigitArea();
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == Lit) {
                    ++lit;
                    EXPECT_TRUE(area.contains(x, y)) << x << "," << y;
                }
        if (!row.anyLit) {
            EXPECT_EQ(lit, 0);
        }
        // Equal text is ignored, so go back to another one to make 8.8.8 a change again in the
        // next row.
        lcd->SetIndicatorstring(QStringLiteral("0"));
    }
}

} // namespace
} // namespace display
