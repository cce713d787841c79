#pragma once

#include "trend/decimation.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace trend
{

// A stretch of volts shown, low to high.
struct VoltsRange {
    double low = 0.0;
    double high = 12.0;
    double Span() const { return high - low; }
    bool operator==(const VoltsRange &) const = default;
};

// What part of the session the chart shows, and whether it follows the readings as they come:
// the last two minutes, or the whole session, or a stretch the user zoomed or panned to (which
// stays put until the user asks to follow again).
class ChartView
{
  public:
    enum class Mode { LastMinutes, WholeSession, Fixed };

    static constexpr std::chrono::milliseconds FollowedSpan = std::chrono::minutes(2);
    static constexpr std::chrono::milliseconds ShortestSpan{20};
    // The dial's 12 V, and the input's 55 V once a reading goes past the dial.
    static constexpr double DialVolts = 12.0;
    static constexpr double ScaleVolts = 55.0;

    // A view following the last two minutes up to `now`, until readings come.
    explicit ChartView(std::int64_t nowMilliseconds);

    Mode CurrentMode() const { return mode_; }
    bool Following() const { return mode_ != Mode::Fixed; }
    const TimeRange &Time() const { return time_; }
    const VoltsRange &Volts() const { return volts_; }
    double TopVolts() const { return top_; }
    bool VoltsZoomed() const { return voltsZoomed_; }

    // The session's first and last moment and its highest reading in volts. A following view
    // moves along; the volts scale grows from the dial's 12 V to 55 V when a reading needs it.
    // Returns whether the view changed.
    bool SetSession(std::optional<std::int64_t> first, std::optional<std::int64_t> last,
                    std::optional<double> highestVolts);

    // 0: the whole session, following it; End: the last two minutes, following them.
    void ShowWholeSession();
    void FollowLastMinutes();

    // Time zoom by `factor` (above 1 zooms in) keeping the moment at `anchor` (0 left edge,
    // 1 right edge) in place.
    void ZoomTime(double factor, double anchor);
    // Shows exactly this box (a rectangle drawn on the plot).
    void ZoomTo(const TimeRange &time, const VoltsRange &volts);
    // Moves the view by fractions of its width and height (positive: later, higher volts).
    void Pan(double timeFraction, double voltsFraction);

  private:
    void follow();
    void fix();

    Mode mode_ = Mode::LastMinutes;
    TimeRange time_;
    VoltsRange volts_{0.0, DialVolts};
    double top_ = DialVolts;
    bool voltsZoomed_ = false;
    std::optional<std::int64_t> first_;
    std::int64_t last_ = 0;
};

} // namespace trend
