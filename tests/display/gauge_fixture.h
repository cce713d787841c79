#pragma once

#include "display/analog_gauge.h"
#include "display/gauge_geometry.h"
#include "quadmeter/tform1.h"
#include "unimeter/tform1.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace display::testing
{

inline const QColor Red{255, 0, 0};
inline const QColor Black{0, 0, 0};

// The looks the windows give their gauges, taken from the windows themselves.
inline GaugeSettings UnimeterSettings()
{
    return unimeter::GaugeLook();
}

// quadmeter's gauge of input 0..3.
inline GaugeSettings QuadmeterSettings(int channel)
{
    return quadmeter::GaugeLook(channel);
}

// unimeter's face: the desktop's tooltip colour.
inline QColor UnimeterFace()
{
    return UnimeterSettings().FaceColor;
}

// A shown, exposed gauge of the given size.
class GaugeTest : public ::testing::Test
{
  protected:
    void Show(const GaugeSettings &settings, QSize size)
    {
        gauge = std::make_unique<TA3nalogGauge>();
        gauge->SetSettings(settings);
        gauge->setFixedSize(size);
        gauge->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(gauge.get(), 10000));
    }

    // The widget's pixels at its own scale (device pixels when the screen is scaled).
    QImage Grab() { return gauge->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<TA3nalogGauge> gauge;
};

// Whether a pixel of `color` lies within one pixel of `p` (a 1-pixel line rounds to its
// nearest pixels, which a sampled point can miss by one).
inline bool ColorNear(const QImage &image, QPointF p, const QColor &color, int reach = 1)
{
    const QPoint c = p.toPoint();
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint q = c + QPoint(dx, dy);
            if (image.rect().contains(q) && image.pixel(q) == color.rgb())
                return true;
        }
    return false;
}

// Fraction of sampled points along a segment (ends excluded) that have `color` nearby.
inline double ShareAlong(const QImage &image, QPointF a, QPointF b, const QColor &color,
                         double scale = 1)
{
    constexpr int samples = 40;
    int hits = 0, inside = 0;
    for (int i = 1; i < samples; ++i) {
        const QPointF p = (a + (b - a) * (double(i) / samples)) * scale;
        if (!image.rect().contains(p.toPoint()))
            continue;
        ++inside;
        if (ColorNear(image, p, color, int(scale)))
            ++hits;
    }
    return inside == 0 ? 0.0 : double(hits) / inside;
}

} // namespace display::testing
