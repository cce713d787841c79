/*
 * Draws the session's curves into a kept picture and lets mouse and keys move the view over them.
 * New readings set a flag and start a timer; when it fires, the view takes in the session's new
 * limits, and the picture is marked stale if something moved visibly. The next paint event renders
 * a stale picture, then lays the zoom box, the mark and the focus frame over it. User actions
 * change view_ first and then go through viewChangedByUser, which marks the picture stale, finds
 * the reading under the pointer again and tells listeners.
 */
#include "platform/readings/trend/trend_chart.h"

#include "core/reading.h"
#include "platform/readings/trend/axis_ticks.h"

#include <QAccessible>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QWheelEvent>

#include <charconv>
#include <cmath>
#include <limits>

namespace trend
{

namespace
{

constexpr double WheelStep = 1.25; // zoom per notch of the wheel
constexpr double KeyZoom = 1.5;    // per press of + or -
constexpr double KeyPan = 0.1;     // of the view per arrow press
constexpr int SmallestBox = 4;     // pixels: anything smaller is a click
constexpr int MarkRadius = 4;

} // namespace

// The raw value carries its high byte first into the conversion. std::to_chars writes a full stop
// whatever the locale, so the replacement by the user's separator is exact.
QString VoltsReadoutText(std::uint16_t raw)
{
    const float volts = core::ReadingToVolts(std::uint8_t(raw >> 8), std::uint8_t(raw & 0xFF));
    char buf[32];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, double(volts), std::chars_format::fixed, 3);
    QString text = QString::fromLatin1(buf, int(res.ptr - buf));
    text.replace(QLatin1Char('.'), QLatin1Char(core::DecimalSeparator()));
    return text;
}

// Members are initialised in the order the class declares them: curves_ must stay ahead of
// visible_, which takes its size, and view_ ahead of viewAtPress_, which copies it. The store is
// held by reference and must outlive the chart.
TTrendChart::TTrendChart(const SessionStore &store, std::vector<TrendCurve> curves, QWidget *parent)
    : QWidget(parent), store_(store), curves_(std::move(curves)), visible_(curves_.size(), true),
      view_(QDateTime::currentMSecsSinceEpoch()), painter_(font()), viewAtPress_(view_)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is down, and the readout would
    // not follow a hovering pointer.
    setMouseTracking(true);
    // Qt then skips erasing the background, which holds because the picture covers the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(360, 220);
    setAccessibleName(tr("Tendencia"));
    setToolTip(tr("Rueda: acercar o alejar. Arrastrar: desplazar. Mayús+arrastrar o botón "
                  "derecho: acercar un recuadro.\nTeclas: + y - acercan y alejan, flechas "
                  "desplazan, 0 muestra toda la sesión, Fin sigue los últimos 2 minutos."));
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(RefreshInterval);
    connect(&refreshTimer_, &QTimer::timeout, this, &TTrendChart::refresh);
}

void TTrendChart::SessionChanged()
{
    sessionChanged_ = true;
    // A running timer is left alone: restarting it on readings that come faster than the interval
    // would put the refresh off for as long as they kept coming. Twenty calls within one interval
    // end in one refresh.
    if (!refreshTimer_.isActive())
        refreshTimer_.start();
}

void TTrendChart::refresh()
{
    if (!sessionChanged_)
        return;
    sessionChanged_ = false;
    // The view must take the new limits before changesPicture compares it with what was drawn.
    const auto last = store_.LastTime();
    const auto highest = store_.HighestRaw();
    const bool moved = view_.SetSession(
        store_.FirstTime(), last, highest ? std::optional(VoltsOfRaw(*highest)) : std::nullopt);
    // When the view stayed put and the newest reading lies before its left edge, nothing on screen
    // can have changed.
    if (moved || (last && *last >= view_.Time().from))
        if (changesPicture())
            stale();
    // Done even when the picture stays: a new reading may now be the nearest one.
    if (pointer_)
        pointAt(*pointer_);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
    emit Refreshed();
}

bool TTrendChart::changesPicture() const
{
    // Whether what came since the picture was drawn moves anything by a pixel or more: a view
    // of a whole day gains a pixel only every minute or so, and is drawn again only then.
    if (pictureStale_ || view_.Volts() != drawnVolts_)
        return true;
    const TimeRange &now = view_.Time();
    const double pixelsPerMillisecond = double(std::max(1, width())) / double(now.Span());
    const auto pixels = [&](std::int64_t ms) {
        return std::abs(double(ms)) * pixelsPerMillisecond;
    };
    // At 1000 pixels for a day (86,400,000 ms) a pixel is 86.4 s, so a following view is drawn
    // again after about that long, not at each refresh.
    if (pixels(now.from - drawnTime_.from) >= 1.0 || pixels(now.to - drawnTime_.to) >= 1.0)
        return true;
    const auto last = store_.LastTime();
    // Once the drawn curve has reached past the right edge, later readings fall outside the view
    // and need no drawing.
    return last && *last != drawnLast_ && drawnLast_ <= now.to && pixels(*last - drawnLast_) >= 1.0;
}

void TTrendChart::SetCurveVisible(int curve, bool visible)
{
    if (curve < 0 || curve >= int(visible_.size()) || visible_[std::size_t(curve)] == visible)
        return;
    visible_[std::size_t(curve)] = visible;
    stale();
    // The mark may sit on the curve just hidden, or a curve just shown may be nearer.
    if (pointer_)
        pointAt(*pointer_);
}

void TTrendChart::ShowWholeSession()
{
    view_.ShowWholeSession();
    viewChangedByUser();
}

void TTrendChart::FollowLastMinutes()
{
    view_.FollowLastMinutes();
    viewChangedByUser();
}

void TTrendChart::ZoomIn()
{
    // The anchor is a fraction of the plot's width, as in wheelEvent; 0.5 keeps the middle in
    // place.
    view_.ZoomTime(KeyZoom, 0.5);
    viewChangedByUser();
}

void TTrendChart::ZoomOut()
{
    // The reciprocal of ZoomIn's factor, so that one press undoes the other unless the view meets
    // a limit.
    view_.ZoomTime(1.0 / KeyZoom, 0.5);
    viewChangedByUser();
}

// The common end of each user change to the view. Call it after view_ has its new value, since the
// pointer's reading is looked up through that view.
void TTrendChart::viewChangedByUser()
{
    stale();
    if (pointer_)
        pointAt(*pointer_);
    emit ViewModeChanged();
}

void TTrendChart::stale()
{
    // update() only asks for a paint event; the drawing waits for it, so several changes in a row
    // cost one render.
    pictureStale_ = true;
    update();
}

ChartContent TTrendChart::content() const
{
    ChartContent c;
    // The content points at the store and copies no readings, so it must not outlive the store.
    c.store = &store_;
    for (std::size_t i = 0; i < curves_.size(); ++i)
        c.curves.push_back({curves_[i].name, curves_[i].colour, visible_[i]});
    c.time = view_.Time();
    c.volts = view_.Volts();
    c.emptyText = tr("Sin lecturas todavía");
    return c;
}

ChartContent TTrendChart::Content(const QString &title, bool legend) const
{
    ChartContent c = content();
    c.title = title;
    c.legend = legend;
    return c;
}

PlotArea TTrendChart::Plot() const
{
    return painter_.Plot(size(), content());
}

void TTrendChart::render()
{
    const qreal ratio = devicePixelRatioF();
    // The picture is kept in device pixels: at a ratio of 1.5 a 400 by 300 widget needs 600 by
    // 450. Setting the ratio on the image lets the painting go on in widget coordinates.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (picture_.size() != pixels)
        picture_ = QImage(pixels, QImage::Format_RGB32); // opaque: copied, not blended
    picture_.setDevicePixelRatio(ratio);
    QPainter p(&picture_);
    // Crisp hairlines on the pixel grid: the cheapest lines to draw, and exact for a strip chart
    // whose columns are pixels (text stays antialiased).
    p.setRenderHint(QPainter::Antialiasing, false);
    painter_.Paint(p, size(), content());
    pictureStale_ = false;
    // What changesPicture measures against; it has to be noted with each render, or later movement
    // would be judged from the wrong start.
    drawnTime_ = view_.Time();
    drawnVolts_ = view_.Volts();
    // Half the minimum stands for "no reading drawn": far enough back that the first reading
    // counts as a move, yet subtracting it from a present-day time does not overflow.
    drawnLast_ = store_.LastTime().value_or(std::numeric_limits<std::int64_t>::min() / 2);
}

void TTrendChart::paintEvent(QPaintEvent *)
{
    // The size check also catches a change of the screen's pixel ratio, which can come without a
    // resize of the widget.
    if (pictureStale_ || picture_.isNull() ||
        picture_.size() != (QSizeF(size()) * devicePixelRatioF()).toSize())
        render();
    QPainter p(this);
    p.drawImage(QPoint(0, 0), picture_);
    if (drag_ == Drag::Box) {
        const PlotArea a = Plot();
        // Normalising allows a drag in any direction; the box is then cut to the plot.
        // mouseReleaseEvent must build it the same way, so that the user gets the box shown.
        const QRect box = QRect(pressedAt_, draggedTo_)
                              .normalized()
                              .intersected(QRect(a.left, a.top, a.width, a.height));
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlpha(40);
        p.setBrush(fill);
        p.drawRect(box);
    }
    if (mark_) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(*mark_, MarkRadius, MarkRadius);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

void TTrendChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No update() needed: Qt follows a resize with a paint event.
    pictureStale_ = true;
}

void TTrendChart::wheelEvent(QWheelEvent *event)
{
    // Qt reports 120 per ordinary notch. Two notches give 1.25 * 1.25 = 1.5625, and a fine wheel's
    // 60 gives half a notch.
    const double notches = event->angleDelta().y() / 120.0;
    // A purely sideways scroll is passed on to the parent.
    if (notches == 0.0) {
        event->ignore();
        return;
    }
    const PlotArea a = Plot();
    const double anchor = (event->position().x() - a.left) / a.width;
    view_.ZoomTime(std::pow(WheelStep, notches), anchor);
    viewChangedByUser();
    event->accept();
}

void TTrendChart::mousePressEvent(QMouseEvent *event)
{
    const bool box =
        event->button() == Qt::RightButton ||
        (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ShiftModifier));
    if (!box && event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    drag_ = box ? Drag::Box : Drag::Pan;
    pressedAt_ = draggedTo_ = event->position().toPoint();
    // A pan is worked out from this copy, not from the view of the previous move.
    viewAtPress_ = view_;
    event->accept();
}

void TTrendChart::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Kept during drags too, so that refreshes and view changes can look up the reading again.
    pointer_ = at;
    switch (drag_) {
    case Drag::Pan: {
        const PlotArea a = Plot();
        const QPoint moved = at - pressedAt_;
        // Starting over from the pressed view keeps limits and rounding from adding up: back at
        // the pressed point, the view is the pressed one again.
        view_ = viewAtPress_;
        // The content follows the hand: 100 pixels to the right on a plot 500 wide pans by -0.2,
        // towards earlier times. Widget y grows downwards, so dragging down gives a positive volts
        // pan, like the Up key. Volts stay put unless zoomed.
        view_.Pan(-double(moved.x()) / a.width,
                  view_.VoltsZoomed() ? double(moved.y()) / std::max(1, a.height - 1) : 0.0);
        viewChangedByUser();
        break;
    }
    case Drag::Box:
        draggedTo_ = at;
        update();
        break;
    case Drag::None:
        pointAt(at);
        break;
    }
}

void TTrendChart::mouseReleaseEvent(QMouseEvent *event)
{
    if (drag_ == Drag::Box) {
        const PlotArea a = Plot();
        const QRect box = QRect(pressedAt_, event->position().toPoint())
                              .normalized()
                              .intersected(QRect(a.left, a.top, a.width, a.height));
        if (box.width() >= SmallestBox && box.height() >= SmallestBox) {
            // QRect::right() is the last pixel inside, hence the + 1 for the far edge: a box at
            // 100, 50 wide, spans 100 to 150. The bottom gives the lower volts.
            view_.ZoomTo(
                {TimeAtX(a, view_.Time(), box.left()), TimeAtX(a, view_.Time(), box.right() + 1)},
                {VoltsAtY(a, view_.Volts(), box.bottom()), VoltsAtY(a, view_.Volts(), box.top())});
            viewChangedByUser();
        }
    }
    drag_ = Drag::None;
    // Also wipes the dashed box when it was too small to zoom.
    update();
    event->accept();
}

void TTrendChart::leaveEvent(QEvent *event)
{
    // Forgotten first, or the next refresh would bring the mark back with the mouse gone.
    pointer_.reset();
    if (mark_) {
        mark_.reset();
        update();
    }
    setReadout({});
    QWidget::leaveEvent(event);
}

void TTrendChart::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // '=' shares the plus key on many keyboards, so zooming in needs no Shift there.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomIn();
        break;
    case Qt::Key_Minus:
        ZoomOut();
        break;
    case Qt::Key_0:
        ShowWholeSession();
        break;
    case Qt::Key_End:
        FollowLastMinutes();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        view_.Pan(event->key() == Qt::Key_Left ? -KeyPan : KeyPan, 0.0);
        viewChangedByUser();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        view_.Pan(0.0, event->key() == Qt::Key_Up ? KeyPan : -KeyPan);
        viewChangedByUser();
        break;
    default:
        // Other keys go to the base class, which lets the parent have them.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TTrendChart::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TTrendChart::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// Finds the reading to mark for a widget position. The pointer's x becomes a time, each visible
// curve offers its readings on either side of that time, and the smallest distance in pixels wins.
// Outside the plot, or with no candidate inside it, mark and readout are cleared.
void TTrendChart::pointAt(QPoint position)
{
    const PlotArea a = Plot();
    std::optional<QPointF> nearest;
    QString text;
    const QRectF plot(a.left, a.top, a.width, a.height);
    if (plot.contains(position)) {
        const std::int64_t t = TimeAtX(a, view_.Time(), position.x());
        double best = 0.0;
        for (int c = 0; c < store_.Curves() && c < int(curves_.size()); ++c) {
            const CurveReadings &curve = store_.Curve(c);
            if (!visible_[std::size_t(c)] || curve.Empty())
                continue;
            const auto after = curve.LowerBound(t);
            // At the first reading there is none before it; End() stands in and is skipped.
            for (const auto p : {after, after == curve.Begin() ? curve.End() : curve.Prev(after)}) {
                if (p == curve.End())
                    continue;
                const QPointF at(XOfTime(a, view_.Time(), curve.Time(p)),
                                 YOfVolts(a, view_.Volts(), VoltsOfRaw(curve.Raw(p))));
                if (!plot.contains(at))
                    continue; // off the plot (zoomed in): not what the pointer points at
                const double d = std::hypot(at.x() - position.x(), at.y() - position.y());
                // The strict comparison leaves a tie with the curve that comes first.
                if (!nearest || d < best) {
                    best = d;
                    nearest = at;
                    const StoredReading r = curve.At(p);
                    // In the local time the axis reads, so that the two always agree.
                    const QString moment = QString::fromStdString(TimeTickText(
                        r.utcMilliseconds, LocalUtcOffsetMinutes(r.utcMilliseconds), 1));
                    const QString volts = tr("%1 V").arg(VoltsReadoutText(r.raw));
                    text =
                        curves_.size() > 1
                            ? tr("%1: %2 a las %3").arg(curves_[std::size_t(c)].name, volts, moment)
                            : tr("%1 a las %2").arg(volts, moment);
                }
            }
        }
    }
    // Mouse moves are frequent, so a repaint is asked for only when the mark really moves.
    if (nearest != mark_) {
        mark_ = nearest;
        update();
    }
    setReadout(text);
}

void TTrendChart::setReadout(const QString &text)
{
    // Listeners hear of changes only, not of each mouse move.
    if (text == readout_)
        return;
    readout_ = text;
    emit ReadoutChanged(readout_);
}

QString TTrendChart::LatestText(int curve) const
{
    const QString &name = curves_.at(std::size_t(curve)).name;
    const CurveReadings &c = store_.Curve(curve);
    // Tested before Last(), which needs a reading to point at.
    if (c.Empty())
        return tr("%1: sin lecturas").arg(name);
    return tr("%1: %2 V").arg(name, VoltsReadoutText(c.Raw(c.Last())));
}

QString TTrendChart::LatestValuesText() const
{
    QStringList values;
    // Stops at the shorter of the two lists, so each index is valid in both.
    for (int c = 0; c < int(curves_.size()) && c < store_.Curves(); ++c)
        values << LatestText(c);
    return values.join(QStringLiteral("; "));
}

} // namespace trend
