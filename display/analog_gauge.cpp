/*
 * Keeps two pixmaps: dial_ with the still part, and frame_, a copy of it with one needle on top,
 * which is all that paintEvent puts on screen. The flags dialValid_ and frameValid_ say which are
 * current, and a rebuilt dial forces a new frame. Changes of settings, size or palette only clear
 * the flags; EnsureFrame does the work at the next paint or reading. SetPosition takes a shorter
 * way when the frame is current: MoveNeedle patches frame_ in place and only the touched rectangle
 * is repainted.
 */
#include "display/analog_gauge.h"

#include "display/dial_painter.h"
#include "display/display_accessibility.h"

#include <QAccessible>
#include <QCursor>
#include <QEvent>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace display
{

namespace
{

// NaN is unequal to itself, so without the second test a repeated NaN reading would be redrawn
// every time.
bool SameValue(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

QPixmap MakePixmap(QSize size, qreal dpr)
{
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

} // namespace

TA3nalogGauge::TA3nalogGauge(QWidget *parent) : QWidget(parent)
{
    // Every pixel comes from the kept images: nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    InstallDisplayAccessibility();
}

void TA3nalogGauge::SetSettings(const GaugeSettings &settings)
{
    if (settings == settings_)
        return;
    settings_ = settings;
    InvalidateDial();
    update();
}

// position_ is set before the handlers run, so they see the new value through Position(). NaN
// fails both comparisons and raises neither.
void TA3nalogGauge::SetPosition(float value)
{
    if (SameValue(value, position_))
        return;
    position_ = value;
    if (value > settings_.IndMaximum && OnOverMax)
        OnOverMax();
    if (value < settings_.IndMinimum && OnOverMin)
        OnOverMin();
    TellValue();
    // Read after the handlers: one that calls SetPosition itself has already moved the needle in
    // frame_.
    const float drawn = drawnPosition_;
    if (frameValid_ && FrameMatchesWidget()) {
        // Synchronous on purpose: the reading is on screen when the call returns.
        repaint(MoveNeedle(drawn));
        return;
    }
    frameValid_ = false;
    EnsureFrame();
    repaint();
}

// needleLayout_ may be stale here, but then the frame is already invalid and the next paint uses
// the new readout anyway.
void TA3nalogGauge::SetReadout(const GaugeReadout &readout)
{
    if (readout == readout_)
        return;
    readout_ = readout;
    TellValue();
    // Past a stop the value is written on the gauge in the readout's way.
    if (PlaceNeedle(needleLayout_.geometry, position_).range != NeedleRange::Within) {
        frameValid_ = false;
        update();
    }
}

QString TA3nalogGauge::ReadoutText() const
{
    return display::ReadoutText(readout_, position_);
}

// The tooltip is shared by the whole application, hence the underMouse test before changing its
// text.
void TA3nalogGauge::TellValue()
{
    // Nothing is put in words unless someone is listening: this runs for every reading.
    if (QToolTip::isVisible() && underMouse() && QToolTip::text() != ReadoutText())
        QToolTip::showText(QCursor::pos(), ReadoutText(), this);
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, double(position_));
        QAccessible::updateAccessibility(&event);
    }
}

bool TA3nalogGauge::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // Made when asked for, so a reading costs no text.
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), ReadoutText(), this);
        return true;
    }
    return QWidget::event(event);
}

QImage TA3nalogGauge::FrameImage()
{
    EnsureFrame();
    return frame_.toImage();
}

QSize TA3nalogGauge::sizeHint() const
{
    return {297, 225};
}

void TA3nalogGauge::paintEvent(QPaintEvent *event)
{
    EnsureFrame();
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawPixmap(0, 0, frame_);
}

void TA3nalogGauge::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    InvalidateDial();
}

void TA3nalogGauge::changeEvent(QEvent *event)
{
    // The sunken frame takes the desktop's colours.
    if (event->type() == QEvent::PaletteChange)
        InvalidateDial();
    QWidget::changeEvent(event);
}

void TA3nalogGauge::InvalidateDial()
{
    dialValid_ = false;
    frameValid_ = false;
}

// Must multiply as MakePixmap does, so that fractional ratios round alike: 297 x 225 at 1.25 gives
// 371 x 281 on both sides. A different rounding would rebuild the dial at every paint.
bool TA3nalogGauge::FrameMatchesWidget() const
{
    const qreal dpr = devicePixelRatioF();
    return dial_.size() == size() * dpr && dial_.devicePixelRatio() == dpr;
}

void TA3nalogGauge::EnsureFrame()
{
    if (dialValid_ && !FrameMatchesWidget())
        dialValid_ = false;
    if (!dialValid_) {
        RebuildDial();
        frameValid_ = false;
    }
    if (!frameValid_)
        ComposeFrame();
}

void TA3nalogGauge::RebuildDial()
{
    dial_ = MakePixmap(size(), devicePixelRatioF());
    needleLayout_ = LayOutNeedle(size(), settings_);
    dialValid_ = true;
    ++dialRebuilds_;
    if (dial_.isNull())
        return;
    QPainter painter(&dial_);
    PaintDial(painter, size(), settings_, palette());
}

void TA3nalogGauge::ComposeFrame()
{
    // Pixmaps share their data until one is painted on, so drawing the needle detaches frame_ and
    // leaves dial_ clean.
    frame_ = dial_;
    frameValid_ = true;
    drawnPosition_ = position_;
    ++needleDraws_;
    if (frame_.isNull())
        return;
    QPainter painter(&frame_);
    PaintNeedle(painter, needleLayout_, settings_, position_, readout_);
}

// Erases with the boxes of the needle at `from`, which must be the one frame_ shows, under the
// same settings, then draws the new one. Returns the area of both in widget coordinates.
QRect TA3nalogGauge::MoveNeedle(float from)
{
    drawnPosition_ = position_;
    ++needleDraws_;
    if (frame_.isNull())
        return {};
    QRect dirty;
    QPainter painter(&frame_);
    const qreal dpr = frame_.devicePixelRatio();
    for (const QRect &box : NeedleBoxes(needleLayout_, settings_, from, readout_)) {
        // The target is in logical pixels, the source in device pixels: at ratio 2 a 30 x 40 box
        // at (10, 20) is read from (20, 40), 60 x 80 large.
        painter.drawPixmap(box, dial_, QRectF(box.topLeft() * dpr, box.size() * dpr));
        dirty |= box;
    }
    PaintNeedle(painter, needleLayout_, settings_, position_, readout_);
    for (const QRect &box : NeedleBoxes(needleLayout_, settings_, position_, readout_))
        dirty |= box;
    return dirty;
}

} // namespace display
