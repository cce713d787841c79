#include "window/pictures.h"

#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

namespace
{

QImage at(const QIcon &icon, int side, qreal scale, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(QSize(side, side), scale, mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// On a screen with two device pixels per pixel the button's glyph is drawn afresh at 64 × 64:
// each design pixel becomes a sharp 2 × 2 block, not a stretched, blurred copy of the small one.
TEST(Pictures, GlyphIsDrawnAtTheScreensScale)
{
    const QIcon glyph = platform::ComputerCableGlyph();
    const QImage small = at(glyph, 32, 1.0);
    const QImage large = at(glyph, 32, 2.0);
    ASSERT_EQ(small.size(), QSize(32, 32));
    ASSERT_EQ(large.size(), QSize(64, 64));

    QSet<QRgb> designColours;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            designColours.insert(small.pixel(x, y));
    int blended = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            blended += designColours.contains(large.pixel(x, y)) ? 0 : 1;
    EXPECT_EQ(blended, 0) << "colours that the design does not have: a scaled-up copy";
}

TEST(Pictures, GreyedGlyphForADisabledButton)
{
    const QIcon glyph = platform::ComputerCableGlyph();
    EXPECT_NE(at(glyph, 32, 2.0, QIcon::Disabled), at(glyph, 32, 2.0));
    EXPECT_EQ(at(glyph, 32, 2.0, QIcon::Disabled).size(), QSize(64, 64));
}

// The window icons: the picture fills the size asked for at any scale, not a fixed bitmap.
TEST(Pictures, ProgramIconsAtEverySize)
{
    for (const QIcon &icon : {platform::UnimeterIcon(), platform::QuadmeterIcon()}) {
        for (const auto &[side, scale] : {std::pair{16, 1.0}, {32, 1.5}, {48, 2.0}, {256, 1.0}}) {
            const QImage image = at(icon, side, scale);
            const int pixels = int(side * scale);
            ASSERT_EQ(image.size(), QSize(pixels, pixels));
            // The picture fills most of the square; its corners stay clear.
            int drawn = 0;
            for (int y = 0; y < pixels; ++y)
                for (int x = 0; x < pixels; ++x)
                    drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
            EXPECT_GT(drawn, pixels * pixels / 2) << side << " at " << scale;
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        }
    }
    EXPECT_NE(at(platform::UnimeterIcon(), 48, 1.0), at(platform::QuadmeterIcon(), 48, 1.0));
}

} // namespace
