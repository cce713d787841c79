/*
 * Shows a session's curves as a widget that keeps its last exact picture and redraws it as rarely
 * as it can. New readings arrive through a timer, which updates the view and marks the picture
 * stale if something would visibly move; painting then renders it. Zoom and pan steps instead
 * stretch the kept picture until the movement rests, while jumps render at once. Layout, painting
 * and pointer lookups share one cached time range and layout, so they agree on where a moment
 * lies. Earlier views go to a bounded history.
 */
#include "trend/trend_chart.h"

#include "core/reading.h"
#include "trend/axis_ticks.h"

#include <QAccessible>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QWheelEvent>

#include <charconv>
#include <cmath>
#include <cstring>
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

// Formats with to_chars, which ignores the locale and writes a point, then puts in the program's
// own separator: 1.5 volts becomes "1.500", or "1,500" where the separator is a comma.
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

// The store is held by reference and read again at each refresh and paint, so it must outlive the
// chart.
TTrendChart::TTrendChart(const SessionStore &store, std::vector<TrendCurve> curves, QWidget *parent)
    : QWidget(parent), store_(store), curves_(std::move(curves)), visible_(curves_.size(), true),
      view_(QDateTime::currentMSecsSinceEpoch()), painter_(font()), viewAtPress_(view_)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is held, and the readout could not
    // follow a hovering pointer.
    setMouseTracking(true);
    // Qt no longer clears the background, so each paint has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(360, 220);
    setAccessibleName(tr("Tendencia"));
    setToolTip(tr("Rueda: acercar o alejar. Arrastrar: desplazar. Mayús+arrastrar o botón "
                  "derecho: acercar un recuadro. Botón Atrás: vista anterior.\nTeclas: + y - "
                  "acercan y alejan, flechas desplazan, Retroceso vuelve a la vista anterior, 0 "
                  "muestra toda la sesión, Fin sigue los últimos 2 minutos."));
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(RefreshInterval);
    connect(&refreshTimer_, &QTimer::timeout, this, &TTrendChart::refresh);
    restTimer_.setSingleShot(true);
    restTimer_.setInterval(RestDelay);
    connect(&restTimer_, &QTimer::timeout, this, &TTrendChart::rest);
}

// Starts the timer only if it is idle. Restarting it on each reading would put the refresh off for
// as long as readings keep coming faster than the interval.
void TTrendChart::SessionChanged()
{
    sessionChanged_ = true;
    if (!refreshTimer_.isActive())
        refreshTimer_.start();
}

void TTrendChart::refresh()
{
    if (!sessionChanged_)
        return;
    sessionChanged_ = false;
    const auto last = store_.LastTime();
    const auto highest = store_.HighestRaw();
    const bool moved = view_.SetSession(
        store_.FirstTime(), last, highest ? std::optional(VoltsOfRaw(*highest)) : std::nullopt);
    // Readings that all lie before the visible stretch cannot alter the picture, so they are
    // passed over unless the view itself moved.
    if (moved || (last && *last >= view_.Time().from))
        if (changesPicture())
            stale();
    // The curves may have moved under a pointer that stands still, so the marked reading is looked
    // up again.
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
    if (pictureStale_ || !drawn_ || view_.Volts() != drawn_->volts)
        return true;
    const TimeRange &now = shown().time;
    const TimeRange &drawnTime = drawn_->time;
    // With 1000 pixels for a day of 86 400 000 ms, one pixel stands for 86.4 seconds, and smaller
    // shifts do not cause a redraw.
    const double pixelsPerMillisecond = double(std::max(1, width())) / double(now.Span());
    const auto pixels = [&](std::int64_t ms) {
        return std::abs(double(ms)) * pixelsPerMillisecond;
    };
    if (pixels(now.from - drawnTime.from) >= 1.0 || pixels(now.to - drawnTime.to) >= 1.0)
        return true;
    const auto last = store_.LastTime();
    const std::int64_t drawnLast = drawn_->last;
    // If the last drawn reading was already past the right edge, later ones fall outside the
    // picture too and need no redraw.
    return last && *last != drawnLast && drawnLast <= now.to && pixels(*last - drawnLast) >= 1.0;
}

void TTrendChart::SetCurveVisible(int curve, bool visible)
{
    if (curve < 0 || curve >= int(visible_.size()) || visible_[std::size_t(curve)] == visible)
        return;
    visible_[std::size_t(curve)] = visible;
    // A changed set of curves alters columns already drawn, so moving the kept picture would not
    // do.
    redrawAll_ = true;
    stale();
    if (pointer_)
        pointAt(*pointer_);
}

void TTrendChart::ShowWholeSession()
{
    // The current view has to be saved before it changes, or going back would return to the new
    // one.
    remember();
    view_.ShowWholeSession();
    viewChangedByUser();
}

void TTrendChart::FollowLastMinutes()
{
    remember();
    view_.FollowLastMinutes();
    viewChangedByUser();
}

void TTrendChart::ZoomIn()
{
    remember();
    // The anchor is a fraction of the plot's width, so 0.5 zooms about the middle.
    view_.ZoomTime(KeyZoom, 0.5);
    viewMovedByUser();
}

void TTrendChart::ZoomOut()
{
    remember();
    view_.ZoomTime(1.0 / KeyZoom, 0.5);
    viewMovedByUser();
}

// Takes the latest view off the history. The view being left is not saved, so there is no way
// forward again, and with an empty history nothing happens.
void TTrendChart::Back()
{
    if (history_.empty())
        return;
    view_ = history_.back();
    history_.pop_back();
    // A following view goes on from where the readings are now.
    const auto highest = store_.HighestRaw();
    view_.SetSession(store_.FirstTime(), store_.LastTime(),
                     highest ? std::optional(VoltsOfRaw(*highest)) : std::nullopt);
    viewChangedByUser();
}

// Past HistoryDepth the oldest view is let go, so the history stays bounded.
void TTrendChart::remember()
{
    history_.push_back(view_);
    if (history_.size() > HistoryDepth)
        history_.erase(history_.begin());
}

void TTrendChart::viewChangedByUser()
{
    // A jump: the kept picture has little of the new view, the exact one is drawn at once.
    restTimer_.stop();
    moving_ = false;
    redrawAll_ = true;
    stale();
    if (pointer_)
        pointAt(*pointer_);
    emit ViewModeChanged();
}

void TTrendChart::viewMovedByUser()
{
    // A step of a movement: the kept picture is moved until the movement rests.
    moving_ = drawn_.has_value();
    // Each step restarts the timer, so the exact picture waits until no step has come for the
    // whole delay.
    if (moving_)
        restTimer_.start();
    redrawAll_ = true;
    stale();
    if (pointer_)
        pointAt(*pointer_);
    emit ViewModeChanged();
}

void TTrendChart::rest()
{
    if (!moving_)
        return;
    moving_ = false;
    // The picture was marked stale by the step that began the movement, so with moving_ cleared a
    // repaint is enough to render it exactly.
    update();
}

void TTrendChart::stale()
{
    pictureStale_ = true;
    update();
}

// Works out the time range and layout for the present size and view, and keeps them until one of
// these changes. The reference points into that cache, and its contents are replaced by a later
// call once the view or size has changed.
const TTrendChart::Shown &TTrendChart::shown() const
{
    const QSize now = size();
    // The comparison uses the view's own time, not the one fitted to whole columns, which may
    // differ from it and would then miss the cache on each call.
    if (shown_ && shown_->size == now && shown_->view == view_.Time() &&
        shown_->volts == view_.Volts() && shown_->mode == view_.CurrentMode())
        return *shown_;
    Shown s;
    s.size = now;
    s.view = view_.Time();
    s.volts = view_.Volts();
    s.mode = view_.CurrentMode();
    ChartContent c;
    c.time = s.view;
    c.volts = s.volts;
    s.time = s.view;
    // Following the last minutes, the view keeps to whole columns so that each second's
    // picture is the last one moved by whole columns.
    if (s.mode == ChartView::Mode::LastMinutes)
        s.time = WholeColumns(s.view, painter_.Plot(now, c).width);
    // The first layout served only to learn the plot's width. It is made again because the time
    // axis has to match the fitted range.
    c.time = s.time;
    s.layout = painter_.LayoutOf(now, c);
    shown_ = std::move(s);
    return *shown_;
}

// The content points to the store instead of copying it. Its time is the fitted one from shown(),
// so that what is painted matches the pointer lookups.
ChartContent TTrendChart::content() const
{
    ChartContent c;
    c.store = &store_;
    for (std::size_t i = 0; i < curves_.size(); ++i)
        c.curves.push_back({curves_[i].name, curves_[i].colour, visible_[i]});
    c.time = shown().time;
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
    return shown().layout.plot;
}

// A summary of each curve at the time of drawing. Comparing it with a later one tells
// renderFollowing which curves gained readings and from where.
std::vector<TTrendChart::CurveDrawn> TTrendChart::curvesNow() const
{
    std::vector<CurveDrawn> curves;
    for (int i = 0; i < store_.Curves(); ++i) {
        const CurveReadings &c = store_.Curve(i);
        curves.push_back({c.Size(), c.LastTime(), GapThreshold(c)});
    }
    return curves;
}

// Brings the kept picture up to date, by moving it if that gives the same result and by painting
// it whole otherwise, then records what it shows for the next comparison.
void TTrendChart::render()
{
    const qreal ratio = devicePixelRatioF();
    // The image is in device pixels: a widget of 400 by 300 at ratio 1.5 needs 600 by 450.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (picture_.size() != pixels) {
        picture_ = QImage(pixels, QImage::Format_RGB32); // opaque: copied, not blended
        redrawAll_ = true;
    }
    picture_.setDevicePixelRatio(ratio);
    const ChartContent c = content();
    const ChartPainter::Layout &layout = shown().layout;
    // A refusal by renderFollowing comes before it touches the picture, so the full paint can
    // simply take over.
    if (redrawAll_ || !renderFollowing(c, layout)) {
        QPainter p(&picture_);
        // Crisp hairlines on the pixel grid: the cheapest lines to draw, and exact for a strip
        // chart whose columns are pixels (text stays antialiased).
        p.setRenderHint(QPainter::Antialiasing, false);
        painter_.Paint(p, layout, size(), c);
        columnsDrawn_ = layout.plot.width;
    }
    Drawn d;
    d.layout = layout;
    // Half the minimum stands for no reading: far enough back that a first reading counts as a
    // visible change, yet with room to subtract it from a present-day time without overflow.
    d.last = store_.LastTime().value_or(std::numeric_limits<std::int64_t>::min() / 2);
    d.size = size();
    d.time = c.time;
    d.volts = c.volts;
    d.mode = view_.CurrentMode();
    d.visible = visible_;
    d.curves = curvesNow();
    drawn_ = std::move(d);
    pictureStale_ = false;
    redrawAll_ = false;
}

// Moves the kept plot left by whole columns and paints just the columns that changed. Returns
// false, with the picture untouched, when the result could differ from a full paint.
bool TTrendChart::renderFollowing(const ChartContent &c, const ChartPainter::Layout &layout)
{
    // The kept picture moves into the new one only where nothing but the time went on by whole
    // columns: the same size, scale, axes and curves, a picture of pixels, readings in both.
    if (!drawn_ || picture_.devicePixelRatio() != 1.0)
        return false;
    const Drawn &d = *drawn_;
    if (d.mode != ChartView::Mode::LastMinutes || view_.CurrentMode() != d.mode ||
        d.size != size() || d.volts != c.volts ||
        d.visible != visible_)
        return false;
    // Time ticks and labels move with the view and are painted afresh, so they are left out of the
    // comparison. Other differences in the layout prevent the move.
    ChartPainter::Layout was = d.layout, is = layout;
    was.timeTicks.clear();
    is.timeTicks.clear();
    was.timeLabels.clear();
    is.timeLabels.clear();
    if (was != is)
        return false;
    const PlotArea &a = layout.plot;
    const std::int64_t span = c.time.Span();
    // Columns must last a whole number of milliseconds. A span of 120 000 ms over 600 columns
    // gives 200 ms each, and a shift of 1000 ms then moves the picture by exactly 5.
    if (span != d.time.Span() || span % a.width != 0)
        return false;
    const std::int64_t perColumn = span / a.width;
    const std::int64_t shift = c.time.from - d.time.from;
    if (shift < 0 || shift % perColumn != 0 || shift / perColumn >= a.width)
        return false;
    // With 600 columns and a move of 5, repainting starts at 594 at the latest: the five new
    // columns, and the formerly last one, which may have been only partly filled.
    const int moved = int(shift / perColumn);

    // Every column from the first one a curve's new readings reach, and the new ones.
    int from = a.width - 1 - moved;
    bool anyReading = false;
    const std::vector<CurveDrawn> now = curvesNow();
    for (std::size_t i = 0; i < now.size() && i < visible_.size(); ++i) {
        const CurveDrawn &was = d.curves.at(i);
        anyReading = anyReading || was.readings > 0;
        // Hidden curves and those without changes need no columns repainted.
        if (!visible_[i] || now[i] == was)
            continue;
        if (now[i].gap != was.gap)
            return false; // the joins of the kept columns may differ now
        // The line to a curve's first new reading starts at its last drawn one, so repainting
        // begins in that reading's column.
        if (was.last)
            from = std::min(from, ColumnOf(c.time, a.width, *was.last));
    }
    if (!anyReading)
        return false; // the picture says there are none
    // A curve's last drawn reading may lie left of the plot by now, so the start is held at the
    // first column.
    from = std::max(0, from);

    const std::size_t keep = std::size_t(a.width - moved) * sizeof(QRgb);
    for (int row = a.top; row < a.top + a.height; ++row) {
        auto *line = reinterpret_cast<QRgb *>(picture_.scanLine(row)) + a.left;
        // Source and target overlap within the row, which memmove allows and memcpy does not.
        std::memmove(line, line + moved, keep);
    }
    QPainter p(&picture_);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect plot(a.left, a.top, a.width, a.height);
    // Clipping the plot out keeps the repainted surroundings from covering the columns just moved.
    p.setClipRegion(QRegion(picture_.rect()).subtracted(QRegion(plot)));
    painter_.PaintSurroundings(p, layout, size(), c);
    p.setClipping(false);
    painter_.PaintPlot(p, layout, c, from);
    columnsDrawn_ = a.width - from;
    return true;
}

// Needs a drawn picture, which paintEvent checks first. The picture itself stays unchanged, so
// each step stretches the exact original and blur does not build up.
void TTrendChart::paintMoved(QPainter &p)
{
    // The kept picture's plot moved and scaled to where its time and volts are now, under the
    // axes of the new view.
    const ChartContent c = content();
    const ChartPainter::Layout &layout = shown().layout;
    const PlotArea &a = layout.plot;
    const QRect plot(a.left, a.top, a.width, a.height);
    p.save();
    p.setClipRegion(QRegion(rect()).subtracted(QRegion(plot)));
    painter_.PaintSurroundings(p, layout, size(), c);
    p.setClipRect(plot);
    // After a zoom out or a pan the moved picture may not fill the plot, and the rest has to show
    // background.
    p.fillRect(plot, ChartPainter::BackgroundColour());
    const Drawn &d = *drawn_;
    const PlotArea &was = d.layout.plot;
    const double ratio = picture_.devicePixelRatio();
    // The source rectangle is in the image's own device pixels, hence the ratio.
    const QRectF source(was.left * ratio, was.top * ratio, was.width * ratio, was.height * ratio);
    // The source's edges are half a row beyond the volts of its first and last rows' centres.
    const double halfRow = d.volts.Span() / std::max(1, was.height - 1) / 2;
    // With 10 V over 101 rows a row is 0.1 V, so the picture's top edge lies 0.05 V above its
    // highest volts.
    const QPointF topLeft(XOfTime(a, c.time, d.time.from),
                          YOfVolts(a, c.volts, d.volts.high + halfRow));
    const QPointF bottomRight(XOfTime(a, c.time, d.time.to),
                              YOfVolts(a, c.volts, d.volts.low - halfRow));
    p.drawImage(QRectF(topLeft, bottomRight), picture_, source);
    p.restore();
}

// Puts the picture down first and the drag box, mark and focus frame over it. These are drawn on
// the widget and not into the picture, so moving them needs no new render.
void TTrendChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (moving_ && drawn_ && !picture_.isNull()) {
        paintMoved(p);
    } else {
        // The size is compared in device pixels, which also catches a move to a screen with
        // another scale.
        if (pictureStale_ || picture_.isNull() ||
            picture_.size() != (QSizeF(size()) * devicePixelRatioF()).toSize())
            render();
        p.drawImage(QPoint(0, 0), picture_);
    }
    if (drag_ == Drag::Box) {
        const PlotArea a = Plot();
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

// Qt repaints after a resize, so setting the flags is enough here.
void TTrendChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    redrawAll_ = true;
    pictureStale_ = true;
}

void TTrendChart::wheelEvent(QWheelEvent *event)
{
    // Qt reports 120 units for a usual notch. Two notches give 1.25 squared, about 1.56 times, and
    // a negative turn gives a factor below one. Turns without a vertical part are left to the
    // parent.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0) {
        event->ignore();
        return;
    }
    const PlotArea a = Plot();
    // The pointer's place as a fraction of the plot's width, so that the zoom is centred on the
    // moment under it.
    const double anchor = (event->position().x() - a.left) / a.width;
    // The notches of one turn of the wheel are one step back.
    if (!moving_)
        remember();
    view_.ZoomTime(std::pow(WheelStep, notches), anchor);
    viewMovedByUser();
    event->accept();
}

void TTrendChart::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        Back();
        event->accept();
        return;
    }
    const bool box =
        event->button() == Qt::RightButton ||
        (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ShiftModifier));
    if (!box && event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    drag_ = box ? Drag::Box : Drag::Pan;
    pressedAt_ = draggedTo_ = event->position().toPoint();
    // Pans are reckoned from this saved view, not from the previous step.
    viewAtPress_ = view_;
    dragMoved_ = false;
    event->accept();
}

void TTrendChart::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    pointer_ = at;
    switch (drag_) {
    case Drag::Pan: {
        const PlotArea a = Plot();
        const QPoint moved = at - pressedAt_;
        if (!dragMoved_) {
            // The whole drag is one step back.
            dragMoved_ = true;
            // Saves the view from the press, since a refresh may have moved the current one in
            // between. A click without movement adds nothing to the history.
            history_.push_back(viewAtPress_);
            if (history_.size() > HistoryDepth)
                history_.erase(history_.begin());
        }
        // Starting again from the pressed view for each move keeps rounding from adding up along
        // the drag.
        view_ = viewAtPress_;
        // Dragging right by 100 of 500 columns pans by -0.2, to earlier times, so the plot follows
        // the pointer. Volts move only when they are zoomed.
        view_.Pan(-double(moved.x()) / a.width,
                  view_.VoltsZoomed() ? double(moved.y()) / std::max(1, a.height - 1) : 0.0);
        viewMovedByUser();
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
        // A smaller box is taken for a click and changes neither the view nor the history.
        if (box.width() >= SmallestBox && box.height() >= SmallestBox) {
            remember();
            const TimeRange &time = shown().time;
            // QRect's right is the last column inside, so one is added to include it whole:
            // columns 100 to 149 run from the time at 100 to that at 150. Since y grows downward,
            // the box's bottom gives the lower volts.
            view_.ZoomTo(
                {TimeAtX(a, time, box.left()), TimeAtX(a, time, box.right() + 1)},
                {VoltsAtY(a, view_.Volts(), box.bottom()), VoltsAtY(a, view_.Volts(), box.top())});
            viewChangedByUser();
        }
    }
    if (drag_ == Drag::Pan && moving_) {
        // Let go: the exact picture now.
        restTimer_.stop();
        rest();
    }
    drag_ = Drag::None;
    update();
    event->accept();
}

void TTrendChart::leaveEvent(QEvent *event)
{
    // With the pointer forgotten, later refreshes no longer mark a reading.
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
    case Qt::Key_Plus:
    // On many keyboards plus shares its key with the equals sign, so zooming in works without
    // Shift.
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
    case Qt::Key_Backspace:
        Back();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        remember();
        view_.Pan(event->key() == Qt::Key_Left ? -KeyPan : KeyPan, 0.0);
        viewMovedByUser();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        remember();
        view_.Pan(0.0, event->key() == Qt::Key_Up ? KeyPan : -KeyPan);
        viewMovedByUser();
        break;
    default:
        // Keys not used here go to the base class, which lets them reach the parent widget.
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

// Marks the reading nearest to the pointer in pixels and describes it. Outside the plot, or with
// no reading in sight, it runs on with nothing found, which clears the mark and the readout.
void TTrendChart::pointAt(QPoint position)
{
    const PlotArea a = Plot();
    std::optional<QPointF> nearest;
    QString text;
    const QRectF plot(a.left, a.top, a.width, a.height);
    if (plot.contains(position)) {
        const TimeRange &time = shown().time;
        const std::int64_t t = TimeAtX(a, time, position.x());
        double best = 0.0;
        for (int c = 0; c < store_.Curves() && c < int(curves_.size()); ++c) {
            const CurveReadings &curve = store_.Curve(c);
            if (!visible_[std::size_t(c)] || curve.Empty())
                continue;
            const auto after = curve.LowerBound(t);
            // Two candidates a curve: the first reading at or after the pointer's moment and the
            // one before it. End() stands for a missing neighbour and is skipped.
            for (const auto p : {after, after == curve.Begin() ? curve.End() : curve.Prev(after)}) {
                if (p == curve.End())
                    continue;
                const QPointF at(XOfTime(a, time, curve.Time(p)),
                                 YOfVolts(a, view_.Volts(), VoltsOfRaw(curve.Raw(p))));
                if (!plot.contains(at))
                    continue; // off the plot (zoomed in): not what the pointer points at
                const double d = std::hypot(at.x() - position.x(), at.y() - position.y());
                // On equal distances the earlier candidate stays, so the lower curve wins.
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
    if (nearest != mark_) {
        mark_ = nearest;
        update();
    }
    setReadout(text);
}

void TTrendChart::setReadout(const QString &text)
{
    // The signal goes out only when the text changes, not on each mouse move.
    if (text == readout_)
        return;
    readout_ = text;
    emit ReadoutChanged(readout_);
}

// The curve must exist both in the names and in the store. An empty one is answered first, since
// it has no last reading to look up.
QString TTrendChart::LatestText(int curve) const
{
    const QString &name = curves_.at(std::size_t(curve)).name;
    const CurveReadings &c = store_.Curve(curve);
    if (c.Empty())
        return tr("%1: sin lecturas").arg(name);
    return tr("%1: %2 V").arg(name, VoltsReadoutText(c.Raw(c.Last())));
}

// Joins the latest text of each curve, hidden ones included, up to the shorter of the two curve
// counts.
QString TTrendChart::LatestValuesText() const
{
    QStringList values;
    for (int c = 0; c < int(curves_.size()) && c < store_.Curves(); ++c)
        values << LatestText(c);
    return values.join(QStringLiteral("; "));
}

} // namespace trend
