#pragma once

#include "platform/readings/trend/chart_painter.h"
#include "platform/readings/trend/chart_view.h"
#include "platform/readings/trend/session_store.h"
#include "platform/readings/trend/trend_curves.h"

#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

namespace trend
{

// A reading's volts as the chart's texts give them: three decimals, the user's separator.
QString VoltsReadoutText(std::uint16_t raw);

// The trend's chart in the window: the session's curves against time, following the newest
// readings or showing what the user zoomed to. Readings come often (twenty a second from the
// four-channel meter), so they only mark the chart stale; it is drawn again at most once a
// second (the last two minutes move some seven pixels meanwhile), only when something moved by
// a pixel (a whole day's view, about once a minute), and only while it is on screen: so the
// trend costs the meter's window well under half of what its own exchanges do. The picture is kept
// and merely copied for everything else that repaints the widget (the cursor's mark, the zoom box).
//
// Mouse: the wheel zooms the time around the pointer, dragging pans, dragging with Shift or the
// right button draws the box to zoom to. Keys: + and - zoom, arrows pan, 0 shows the whole
// session and End follows the last two minutes (both go on following the readings).
class TTrendChart : public QWidget
{
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds RefreshInterval{1000};

    TTrendChart(const SessionStore &store, std::vector<TrendCurve> curves,
                QWidget *parent = nullptr);

    // New readings are in the store: the chart follows them at its pace.
    void SessionChanged();

    void SetCurveVisible(int curve, bool visible);
    bool CurveVisible(int curve) const { return visible_.at(std::size_t(curve)); }
    const std::vector<TrendCurve> &Curves() const { return curves_; }

    const ChartView &View() const { return view_; }
    void ShowWholeSession();
    void FollowLastMinutes();
    void ZoomIn();
    void ZoomOut();

    // The plot area inside the widget, as drawn now.
    PlotArea Plot() const;
    // What the chart shows now, for a saved picture of it.
    ChartContent Content(const QString &title, bool legend) const;
    const ChartPainter &Painter() const { return painter_; }

    // "A0: 3,491 V; A1: sin lecturas; ..." for assistive technology and the legend.
    QString LatestText(int curve) const;
    QString LatestValuesText() const;
    // The reading nearest the mouse, as shown beside the chart ("" when none).
    const QString &Readout() const { return readout_; }

  signals:
    // The chart caught up with the session (at most once per RefreshInterval).
    void Refreshed();
    void ReadoutChanged(const QString &text);
    // The user zoomed or panned, or asked to follow again.
    void ViewModeChanged();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

  private:
    enum class Drag { None, Pan, Box };

    void refresh();
    void viewChangedByUser();
    void stale();
    bool changesPicture() const;
    void render();
    void pointAt(QPoint position);
    void setReadout(const QString &text);
    ChartContent content() const;

    const SessionStore &store_;
    std::vector<TrendCurve> curves_;
    std::vector<bool> visible_;
    ChartView view_;
    ChartPainter painter_;
    QTimer refreshTimer_;
    QImage picture_;
    bool pictureStale_ = true;
    TimeRange drawnTime_;
    VoltsRange drawnVolts_;
    std::int64_t drawnLast_ = 0;
    bool sessionChanged_ = false;

    Drag drag_ = Drag::None;
    QPoint pressedAt_;
    QPoint draggedTo_;
    ChartView viewAtPress_;
    std::optional<QPoint> pointer_;
    std::optional<QPointF> mark_; // the nearest reading, in widget pixels
    QString readout_;
};

} // namespace trend
