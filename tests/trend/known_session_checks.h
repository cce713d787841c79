#pragma once

#include "tests/trend/chart_pixels.h"
#include "tests/trend/record_fixture.h"

#include "trend/decimation.h"
#include "trend/trend_curves.h"

#include <QImage>

#include <gtest/gtest.h>

// The known session's picture, wherever it is drawn: the step, the ramp and the pause where the
// readings put them on a plot spanning the whole ten minutes and 0-12 V.
namespace trendtest
{

inline void ExpectKnownSession(const QImage &image, const trend::PlotArea &a)
{
    const trend::TimeRange range{SessionStart, SessionStart + 10 * Minute};
    const auto column = [&](std::int64_t sinceStart) {
        return a.left + trend::ColumnOf(range, a.width, SessionStart + sinceStart);
    };
    const auto row = [&](double volts) {
        return trend::YOfVolts(a, {0.0, 12.0}, trend::VoltsOfRaw(RawFor(volts)));
    };
    struct Check {
        const char *what;
        int input;
        std::int64_t sinceStart;
    };
    for (const Check &c :
         {Check{"A0 before the step", 0, 2 * Minute + 30'000},
          Check{"A0 after the step", 0, 7 * Minute + 30'000},
          Check{"A1 early on the ramp", 1, Minute / 2}, Check{"A1 at 3 min", 1, 3 * Minute},
          Check{"A1 at 6.5 min", 1, 6 * Minute + 30'000}, Check{"A1 at 9 min", 1, 9 * Minute},
          Check{"A2 before its pause", 2, 3 * Minute}, Check{"A2 after its pause", 2, 7 * Minute},
          Check{"A3", 3, 8 * Minute}}) {
        const int x = column(c.sinceStart);
        const double y = row(SessionVolts(c.input, c.sinceStart));
        EXPECT_TRUE(CurveAt(image, x, y, trend::InputColour(c.input)))
            << c.what << " at x " << x << " y " << y;
    }
    // The step rises in its column (or the next) from 2 V to 8 V.
    const int stepX = column(5 * Minute);
    const double low = row(2.0), high = row(8.0);
    int drawn = 0;
    for (int y = int(high) + 2; y < int(low) - 1; ++y)
        drawn += CurveAt(image, stepX, y, trend::InputColour(0), 0) ||
                 CurveAt(image, stepX - 1, y, trend::InputColour(0), 0);
    EXPECT_GE(drawn, int(low - high) - 6) << "the step's rise";
    // Nothing of A2 inside its pause: the line breaks there.
    EXPECT_FALSE(ColourInColumns(image, a, column(4 * Minute + 5000), column(6 * Minute - 5000),
                                 trend::InputColour(2)))
        << "A2's line must break across its pause";
}

} // namespace trendtest
