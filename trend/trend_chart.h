#pragma once

#include "trend/chart_painter.h"
#include "trend/chart_view.h"
#include "trend/session_store.h"
#include "trend/trend_curves.h"

#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstddef>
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
// trend costs the meter's window well under half of what its own exchanges do.
//
// The chart shares the window's thread with the exchanges, and a day of noisy readings takes a
// hundred milliseconds to draw, so it draws as little as it can. The picture is kept and merely
// copied for everything else that repaints the widget (the cursor's mark, the zoom box). While
// the pointer drags or the wheel turns, the kept picture is moved and scaled under axes drawn
// for the new view, and the exact picture is drawn once the pointer rests. While following the
// last two minutes, the view keeps to whole columns: the picture moves by the columns the time
// went on and only the new columns are drawn. The layout (plot area, ticks) is kept while the
// size, the view and the axes stay.
//
// Mouse: the wheel zooms the time around the pointer, dragging pans, dragging with Shift or the
// right button draws the box to zoom to, the back button returns to the previous view. Keys: +
// and - zoom, arrows pan, Backspace returns to the previous view, 0 shows the whole session and
// End follows the last two minutes (both go on following the readings).
class TTrendChart : public QWidget
{
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds RefreshInterval{1000};
    // How long the pointer (or the wheel, or a held arrow key) keeps still before the exact
    // picture replaces the moved one.
    static constexpr std::chrono::milliseconds RestDelay{150};
    // Views remembered for going back.
    static constexpr std::size_t HistoryDepth = 64;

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
    // The view before the last zoom or pan (or jump to the whole session or the last minutes);
    // nothing when there is none.
    void Back();
    // Whether the picture on screen is the kept one moved, the exact one still to come.
    bool Moving() const { return moving_; }
    // How many of the plot's columns the last picture drew: all of them, or while following
    // only those the kept picture lacked.
    int ColumnsDrawnLast() const { return columnsDrawn_; }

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

    // What the kept picture shows, to tell whether it can be moved into the next one.
    struct CurveDrawn {
        std::size_t readings = 0;
        std::optional<std::int64_t> last;
        std::int64_t gap = 0;
        bool operator==(const CurveDrawn &) const = default;
    };
    struct Drawn {
        ChartPainter::Layout layout;
        std::int64_t last = 0; // the session's last moment
        QSize size;
        TimeRange time;
        VoltsRange volts;
        ChartView::Mode mode = ChartView::Mode::Fixed;
        std::vector<bool> visible;
        std::vector<CurveDrawn> curves;
    };

    void refresh();
    void viewChangedByUser();
    void viewMovedByUser();
    void remember();
    void rest();
    void stale();
    bool changesPicture() const;
    void render();
    bool renderFollowing(const ChartContent &content, const ChartPainter::Layout &layout);
    void paintMoved(QPainter &p);
    void pointAt(QPoint position);
    void setReadout(const QString &text);
    ChartContent content() const;
    std::vector<CurveDrawn> curvesNow() const;

    const SessionStore &store_;
    std::vector<TrendCurve> curves_;
    std::vector<bool> visible_;
    ChartView view_;
    ChartPainter painter_;
    QTimer refreshTimer_;
    QTimer restTimer_;
    QImage picture_;
    bool pictureStale_ = true;
    bool redrawAll_ = true; // the next picture cannot come from moving the kept one
    std::optional<Drawn> drawn_;
    bool sessionChanged_ = false;
    bool moving_ = false;
    bool dragMoved_ = false;
    int columnsDrawn_ = 0;
    std::vector<ChartView> history_;

    // The time shown and the layout, kept while the size, the view and the axes stay.
    struct Shown {
        QSize size;
        TimeRange view;
        VoltsRange volts;
        ChartView::Mode mode = ChartView::Mode::Fixed;
        TimeRange time;
        ChartPainter::Layout layout;
    };
    const Shown &shown() const;
    mutable std::optional<Shown> shown_;

    Drag drag_ = Drag::None;
    QPoint pressedAt_;
    QPoint draggedTo_;
    ChartView viewAtPress_;
    std::optional<QPoint> pointer_;
    std::optional<QPointF> mark_; // the nearest reading, in widget pixels
    QString readout_;
};

} // namespace trend
