#pragma once

#include "display/dial_painter.h"
#include "display/gauge_readout.h"
#include "display/gauge_settings.h"

#include <QPixmap>
#include <QWidget>
#include <functional>

namespace display
{

// An analog needle meter.
//
// Gauges are fed very often from an external device, so the dial (face, frame, margin, caption,
// ticks and numbers) is drawn once into a kept pixmap and rebuilt only when the settings, the
// size, the palette or the screen's pixel ratio change. A new position restores from it only the
// pixels the old needle covered, draws one needle line and one hub disc, and repaints the
// rectangle around old and new needle at once.
//
// Beyond either end of its scale the needle rests on a stop and a range sign is drawn with it,
// the value in digits beside the sign (13 V and 55 V rest alike, and the window may have no
// digits of its own); Position keeps the true value, which the tooltip and assistive technology
// give in words as well.
class TA3nalogGauge : public QWidget
{
    Q_OBJECT

  public:
    explicit TA3nalogGauge(QWidget *parent = nullptr);

    // Different settings invalidate the kept dial; it is redrawn once, at the next paint or
    // position change.
    void SetSettings(const GaugeSettings &settings);
    const GaugeSettings &Settings() const { return settings_; }

    float Position() const { return position_; }
    // An equal value draws nothing; any other is on screen before the call returns.
    void SetPosition(float value);

    // How the value is put in words: the tooltip, what assistive technology reads, and the digits
    // beside the range sign (without the label).
    void SetReadout(const GaugeReadout &readout);
    const GaugeReadout &Readout() const { return readout_; }
    QString ReadoutText() const;

    // Raised by SetPosition for values above IndMaximum / below IndMinimum.
    std::function<void()> OnOverMax;
    std::function<void()> OnOverMin;

    // How often the dial was rebuilt and a needle composed (for tests and benchmarks).
    int DialRebuilds() const { return dialRebuilds_; }
    int NeedleDraws() const { return needleDraws_; }

    // The composed image (dial plus needle), as the next paint shows it.
    QImage FrameImage();

    QSize sizeHint() const override;

  protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    void InvalidateDial();
    void TellValue();
    bool FrameMatchesWidget() const;
    void EnsureFrame();
    void RebuildDial();
    void ComposeFrame();
    QRect MoveNeedle(float from);

    GaugeSettings settings_;
    GaugeReadout readout_;
    float position_ = 0.0f;
    float drawnPosition_ = 0.0f; // the needle frame_ shows
    NeedleLayout needleLayout_;  // kept with the dial
    QPixmap dial_;
    QPixmap frame_;
    bool dialValid_ = false;
    bool frameValid_ = false;
    int dialRebuilds_ = 0;
    int needleDraws_ = 0;
};

} // namespace display
