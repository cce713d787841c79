/*
 * Keeps the stretch of time and volts on show and moves it according to a mode. follow() works out
 * the time range again from the session's ends, except in Fixed mode, and an accepted zoom or pan
 * ends in fix(), which stops the following until ShowWholeSession or FollowLastMinutes. The volts
 * do not depend on the mode: voltsZoomed_ alone decides whether the scale may still grow with the
 * readings.
 */
#include "trend/chart_view.h"

#include <algorithm>
#include <cmath>

namespace trend
{

namespace
{

// Wider than any session the store can hold, narrow enough for exact millisecond arithmetic
// across every pixel.
constexpr std::int64_t LongestSpan = std::int64_t{1000} * 3600 * 24 * 366 * 4;
constexpr double SmallestVoltsSpan = 0.05;

} // namespace

ChartView::ChartView(std::int64_t nowMilliseconds) : last_(nowMilliseconds)
{
    follow();
}

bool ChartView::SetSession(std::optional<std::int64_t> first, std::optional<std::int64_t> last,
                           std::optional<double> highestVolts)
{
    const TimeRange time = time_;
    const VoltsRange volts = volts_;
    first_ = first;
    if (last)
        last_ = *last;
    // The scale grows once and does not shrink. A reading of 12.5 V takes it from 0-12 to 0-55; a
    // zoomed view keeps its volts, and the new top_ shows at the next reset.
    if (highestVolts && *highestVolts > DialVolts && top_ < ScaleVolts) {
        top_ = ScaleVolts;
        if (!voltsZoomed_)
            volts_ = {0.0, top_};
    }
    follow();
    return time != time_ || volts != volts_;
}

void ChartView::ShowWholeSession()
{
    mode_ = Mode::WholeSession;
    voltsZoomed_ = false;
    volts_ = {0.0, top_};
    follow();
}

void ChartView::FollowLastMinutes()
{
    mode_ = Mode::LastMinutes;
    voltsZoomed_ = false;
    volts_ = {0.0, top_};
    follow();
}

void ChartView::follow()
{
    switch (mode_) {
    case Mode::LastMinutes:
        // A session younger than two minutes is shown as it is, from its first reading on,
        // rather than squeezed into the right edge of an empty span.
        if (first_ && *first_ > last_ - FollowedSpan.count())
            time_ = {*first_, std::max(last_, *first_ + std::int64_t{1000})};
        else
            time_ = {last_ - FollowedSpan.count(), last_};
        break;
    case Mode::WholeSession: {
        const std::int64_t first = first_.value_or(last_ - FollowedSpan.count());
        // At least a second wide, so a session of one reading still has a span to draw.
        time_ = {first, std::max(last_, first + std::int64_t{1000})};
        break;
    }
    case Mode::Fixed:
        break;
    }
}

void ChartView::fix()
{
    mode_ = Mode::Fixed;
}

void ChartView::ZoomTime(double factor, double anchor)
{
    if (!(factor > 0.0) || !std::isfinite(factor))
        return;
    anchor = std::clamp(anchor, 0.0, 1.0);
    const double span = double(time_.Span());
    const double newSpan =
        std::clamp(span / factor, double(ShortestSpan.count()), double(LongestSpan));
    // The moment under the anchor keeps its place. For 0 to 120000 with factor 2 and anchor 0.25
    // it is 30000, and the new range is 15000 to 75000, where it is still a quarter across.
    const double at = double(time_.from) + anchor * span;
    const auto from = std::int64_t(std::llround(at - anchor * newSpan));
    time_ = {from, from + std::max<std::int64_t>(1, std::llround(newSpan))};
    fix();
}

void ChartView::ZoomTo(const TimeRange &time, const VoltsRange &volts)
{
    TimeRange t = time;
    // A box that is too narrow grows around its middle: 100 to 104 becomes 92 to 112.
    if (t.Span() < ShortestSpan.count()) {
        const std::int64_t middle = t.from + t.Span() / 2;
        t = {middle - ShortestSpan.count() / 2, middle + ShortestSpan.count() / 2};
    }
    time_ = t;
    VoltsRange v{std::min(volts.low, volts.high), std::max(volts.low, volts.high)};
    if (v.Span() < SmallestVoltsSpan) {
        const double middle = (v.low + v.high) / 2;
        v = {middle - SmallestVoltsSpan / 2, middle + SmallestVoltsSpan / 2};
    }
    volts_ = v;
    voltsZoomed_ = true;
    fix();
}

void ChartView::Pan(double timeFraction, double voltsFraction)
{
    if (!std::isfinite(timeFraction) || !std::isfinite(voltsFraction))
        return;
    const auto shift = std::int64_t(std::llround(timeFraction * double(time_.Span())));
    time_ = {time_.from + shift, time_.to + shift};
    // A purely sideways pan leaves voltsZoomed_ alone, so the scale can still grow later.
    if (voltsFraction != 0.0) {
        const double dv = voltsFraction * volts_.Span();
        volts_ = {volts_.low + dv, volts_.high + dv};
        voltsZoomed_ = true;
    }
    fix();
}

} // namespace trend
