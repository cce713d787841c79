/*
 * Shows a real label in a window and compares the grabbed pixels with a picture rebuilt from the
 * same font and caption. Ink() marks where the caption falls at a given offset, and ExpectPasses()
 * stacks three such masks to work out the colour due at each pixel. The tests vary caption, font
 * size and style, and name the colours expected on either side of the text.
 */
#include "quadmeter/label_placement.h"
#include "quadmeter/vrlabel.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace quadmeter
{
namespace
{

const QColor Background{0, 128, 128};
const QColor TextColor{0, 0, 0};
const QColor White{255, 255, 255};
const QColor Grey{128, 128, 128};
constexpr QPoint LabelAt{20, 10};

// A coloured window with one label on it.
class LabelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        window.setFixedSize(300, 80);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Background);
        palette.setColor(QPalette::WindowText, TextColor);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        // The window is the label's parent and deletes it, so the raw pointer needs no cleanup.
        label = new TVrLabel(&window);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(19);
        // Unsmoothed, so that every pixel belongs to exactly one pass.
        font.setStyleStrategy(QFont::NoAntialias);
        label->setFont(font);
        label->setGeometry(QRect(LabelAt, QSize(177, 25)));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
    }

    // Where the label's font puts ink for its caption drawn at the label's origin + offset,
    // in window coordinates.
    QImage Ink(int offset) const
    {
        QImage ink(window.size(), QImage::Format_ARGB32);
        // Starting fully transparent makes any non-zero alpha mean ink.
        ink.fill(Qt::transparent);
        QPainter p(&ink);
        p.setFont(label->font());
        const QFontMetrics fm(label->font());
        // The origin comes from LabelTextOrigin itself, so these tests check how the label draws,
        // not whether that function's result is right.
        const QPoint origin = LabelTextOrigin(
            label->size(), QSize(fm.horizontalAdvance(label->Caption()), fm.height()));
        p.setClipRect(QRect(LabelAt, label->size()));
        p.setPen(Qt::black);
        // drawText takes the baseline, so the ascent is added to turn the top of the text into it.
        p.drawText(LabelAt + origin + QPoint(offset, offset + fm.ascent()), label->Caption());
        return ink;
    }

    // The window's pixels must be the three passes over the background, latest on top.
    void ExpectPasses(const QColor &below, const QColor &above)
    {
        const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage main = Ink(0), up = Ink(-1), down = Ink(+1);
        int textPixels = 0, abovePixels = 0, belowPixels = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                // The order of the tests is the stacking order: a pixel covered by both the main
                // text and a shifted copy must have the text colour, and one covered by both
                // copies the upper-left colour.
                QRgb expected = Background.rgb();
                if (qAlpha(main.pixel(x, y)) != 0) {
                    expected = TextColor.rgb();
                    ++textPixels;
                } else if (qAlpha(up.pixel(x, y)) != 0) {
                    expected = above.rgb();
                    ++abovePixels;
                } else if (qAlpha(down.pixel(x, y)) != 0) {
                    expected = below.rgb();
                    ++belowPixels;
                }
                ASSERT_EQ(shown.pixel(x, y), expected) << "at " << x << "," << y;
            }
        // These minimums keep the comparison from passing on a picture where nothing, or only one
        // pass, was drawn.
        EXPECT_GT(textPixels, 50);
        EXPECT_GT(abovePixels, 10);
        EXPECT_GT(belowPixels, 10);
    }

    QWidget window;
    TVrLabel *label = nullptr;
};

TEST_F(LabelTest, RaisedShadowBelowRightHighlightAboveLeft)
{
    label->SetCaption(QStringLiteral("Curso de Arduino"));
    EXPECT_EQ(label->Style(), LabelStyle::Raised);
    ExpectPasses(Grey, White);
}

TEST_F(LabelTest, LoweredHighlightBelowRightShadowAboveLeft)
{
    label->SetCaption(QStringLiteral("UART"));
    label->SetStyle(LabelStyle::Lowered);
    ExpectPasses(White, Grey);
}

TEST_F(LabelTest, TextLargerThanTheLabelIsCutAtItsEdges)
{
    QFont big = label->font();
    // A 40 pixel font in a label 25 pixels high overflows vertically, and the long caption
    // overflows sideways.
    big.setPixelSize(40);
    label->setFont(big);
    label->SetCaption(QStringLiteral("www.example.com/a-long-address"));
    ExpectPasses(Grey, White); // Ink() clips to the label, so nothing may show outside it
}

TEST_F(LabelTest, EmptyCaptionShowsTheWindowOnly)
{
    // No caption is set here. Every third pixel each way is enough of a sample: 100 by 27 points
    // over the 300x80 window.
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); y += 3)
        for (int x = 0; x < shown.width(); x += 3)
            ASSERT_EQ(shown.pixel(x, y), Background.rgb());
}

} // namespace
} // namespace quadmeter
