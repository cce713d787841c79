#include "tests/display/gauge_fixture.h"

#include <QApplication>

namespace display::testing
{
namespace
{

// On a screen scaled by two the kept images are made at device resolution, so the needle is a
// sharp two device pixels wide instead of a stretched, blurred copy.
TEST_F(GaugeTest, DialAndNeedleAtDeviceResolution)
{
    Show(UnimeterSettings(), {385, 297});
    ASSERT_EQ(gauge->devicePixelRatio(), 2);
    gauge->SetPosition(6.0f);
    const QImage image = Grab();
    ASSERT_EQ(image.size(), QSize(770, 594));
    // The vertical needle at x 192 is two whole device columns there, with nothing blended.
    for (int y = 100; y < 500; y += 37) {
        SCOPED_TRACE(y);
        std::vector<int> red;
        for (int x = 364; x < 404; ++x) {
            const QRgb c = image.pixel(x, y);
            if (c == Red.rgb())
                red.push_back(x);
            else
                EXPECT_EQ(c, UnimeterFace().rgb()) << x;
        }
        ASSERT_EQ(red.size(), 2u);
        EXPECT_EQ(red[1], red[0] + 1);
        EXPECT_NEAR(red[0], 2 * 192, 1);
    }
    const GaugeGeometry g = ComputeGeometry(gauge->size(), gauge->Settings());
    gauge->SetPosition(13.0f);
    EXPECT_GE(ShareAlong(Grab(), NeedleStart(g), NeedleEnd(g, 13.0), Red, 2), 0.99);
    EXPECT_EQ(gauge->DialRebuilds(), 1);
}

} // namespace
} // namespace display::testing

// Scaling must be chosen before the application object exists.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
