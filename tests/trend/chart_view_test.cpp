/*
 * Checks which time and volts ranges a ChartView shows as a session grows and the view is zoomed,
 * panned or set to follow again. SetSession feeds it the first and last reading times and a
 * voltage; the view then moves if it is following, and holds still once zoomed. Each test drives
 * its own view, and the steps within a test build on one another.
 */
#include "trend/chart_view.h"

#include <gtest/gtest.h>

namespace
{

using trend::ChartView;
using trend::TimeRange;
using trend::VoltsRange;

constexpr std::int64_t T0 = 1'772'409'600'000;
constexpr std::int64_t TwoMinutes = 120'000;

TEST(ChartView, FollowsTheLastTwoMinutesAsReadingsCome)
{
    ChartView view(T0);
    EXPECT_EQ(view.Time(), (TimeRange{T0 - TwoMinutes, T0}));
    // Until two minutes have passed, the readings there are fill the span.
    EXPECT_TRUE(view.SetSession(T0, T0, 3.0));
    EXPECT_EQ(view.Time(), (TimeRange{T0, T0 + 1000})) << "one reading: the second from it";
    EXPECT_TRUE(view.SetSession(T0, T0 + 5000, 3.0));
    EXPECT_EQ(view.Time(), (TimeRange{T0, T0 + 5000}));
    EXPECT_EQ(view.Volts(), (VoltsRange{0.0, 12.0}));
    EXPECT_FALSE(view.SetSession(T0, T0 + 5000, 3.0)) << "nothing new, nothing to redraw";
    view.SetSession(T0, T0 + TwoMinutes, 3.0);
    EXPECT_EQ(view.Time(), (TimeRange{T0, T0 + TwoMinutes}));
    // Past 120,000 ms the start slides too: a last reading at 120,200 moves it to 200.
    view.SetSession(T0, T0 + TwoMinutes + 200, 3.0);
    EXPECT_EQ(view.Time(), (TimeRange{T0 + 200, T0 + TwoMinutes + 200}));
}

TEST(ChartView, VoltsGrowFromTheDialToTheScaleWhenAReadingNeedsIt)
{
    ChartView view(T0);
    view.SetSession(T0, T0, 12.0);
    EXPECT_EQ(view.Volts(), (VoltsRange{0.0, 12.0}));
    view.SetSession(T0, T0 + 1, 12.03);
    EXPECT_EQ(view.Volts(), (VoltsRange{0.0, 55.0}));
    view.SetSession(T0, T0 + 2, 1.0);
    EXPECT_EQ(view.Volts(), (VoltsRange{0.0, 55.0})) << "the scale does not shrink back";
}

TEST(ChartView, ZoomingStopsFollowingAndZeroShowsTheWholeSessionLive)
{
    ChartView view(T0);
    view.SetSession(T0, T0 + 600'000, 1.0);
    // A factor of 2 halves the 120 s span, and the anchor of 1.0 holds its right-hand end in
    // place.
    view.ZoomTime(2.0, 1.0);
    EXPECT_FALSE(view.Following());
    EXPECT_EQ(view.Time(), (TimeRange{T0 + 600'000 - TwoMinutes / 2, T0 + 600'000}));
    view.SetSession(T0, T0 + 700'000, 1.0);
    EXPECT_EQ(view.Time().to, T0 + 600'000) << "a zoomed view stays put";

    view.ShowWholeSession();
    EXPECT_TRUE(view.Following());
    EXPECT_EQ(view.Time(), (TimeRange{T0, T0 + 700'000}));
    view.SetSession(T0, T0 + 800'000, 1.0);
    EXPECT_EQ(view.Time(), (TimeRange{T0, T0 + 800'000}));

    view.FollowLastMinutes();
    EXPECT_EQ(view.Time(), (TimeRange{T0 + 800'000 - TwoMinutes, T0 + 800'000}));
}

TEST(ChartView, BoxZoomSetsBothAxesUntilFollowingAgain)
{
    ChartView view(T0);
    view.SetSession(T0, T0 + 600'000, 1.0);
    // The volts are given from high to low and come out in order.
    view.ZoomTo({T0 + 1000, T0 + 2000}, {4.0, 2.0});
    EXPECT_EQ(view.Time(), (TimeRange{T0 + 1000, T0 + 2000}));
    EXPECT_EQ(view.Volts(), (VoltsRange{2.0, 4.0}));
    // Pan moves by fractions of the span: half of 1000 ms forward, half of 2 V down.
    view.Pan(0.5, -0.5);
    EXPECT_EQ(view.Time(), (TimeRange{T0 + 1500, T0 + 2500}));
    EXPECT_EQ(view.Volts(), (VoltsRange{1.0, 3.0}));
    // The 30 V reading leaves the zoomed axis alone but is remembered: ShowWholeSession then goes
    // to 55.
    view.SetSession(T0, T0 + 600'001, 30.0);
    EXPECT_EQ(view.Volts(), (VoltsRange{1.0, 3.0})) << "a zoomed volts axis stays as drawn";
    view.ShowWholeSession();
    EXPECT_EQ(view.Volts(), (VoltsRange{0.0, 55.0}));
}

TEST(ChartView, ZoomHasLimits)
{
    ChartView view(T0);
    for (int i = 0; i < 100; ++i)
        view.ZoomTime(10.0, 0.5);
    EXPECT_EQ(view.Time().Span(), ChartView::ShortestSpan.count());
    // An empty box must still give spans above zero on both axes.
    view.ZoomTo({T0, T0}, {1.0, 1.0});
    EXPECT_GE(view.Time().Span(), ChartView::ShortestSpan.count());
    EXPECT_GT(view.Volts().Span(), 0.0);
    view.ZoomTime(0.0, 0.5); // ignored
    view.ZoomTime(std::numeric_limits<double>::quiet_NaN(), 0.5);
    EXPECT_GE(view.Time().Span(), ChartView::ShortestSpan.count());
}

} // namespace
