/*
 * Serves the meter window's menu actions and passes its readings on to the trend window. Each
 * completed reading is kept as the last one and added to the trend, which is created on first need
 * and fed whether or not it is shown. Recording goes through a WindowRecording held by reference,
 * whose change notice leads to recordingChanged(), so the menu and the trend's title follow the
 * recorder's state and not the click that asked for it.
 */
#include "platform/window/window_readings.h"

#include "core/reading.h"
#include "core/reading_summary.h"
#include "platform/readings/trend/trend_window.h"
#include "platform/shell/application.h"
#include "platform/window/trend_placement.h"

#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace platform
{

WindowReadings::WindowReadings(QWidget *window, WindowRecording &recording,
                               std::vector<trend::TrendCurve> curves)
    : QObject(window), window_(window), recording_(recording), menu_(new ReadingsMenu(window)),
      keys_(new ContextMenuKeys(window, menu_)), curves_(std::move(curves))
{
    connect(menu_->ShowTrend, &QAction::triggered, this, &WindowReadings::ShowTrend);
    connect(menu_->Record, &QAction::triggered, this, &WindowReadings::RecordFromDialog);
    connect(menu_->StopRecording, &QAction::triggered, this, &WindowReadings::StopRecording);
    connect(menu_->CopyReading, &QAction::triggered, this, &WindowReadings::CopyReading);
    recording_.SetChangeNotice([this] { recordingChanged(); });
    // Called once directly, since the recording may already be under way when this object is
    // built.
    recordingChanged();
}

void WindowReadings::Take(const core::RecordEntry &reading)
{
    // Only the first reading changes whether there is something to copy; last_ is not cleared
    // afterwards.
    if (!last_)
        menu_->SetReadingAvailable(true);
    last_ = reading;
    trendWindow()->Add(reading);
}

void WindowReadings::Dropped()
{
    ++dropped_;
    if (trend_)
        trend_->SetReadingsDropped(dropped_);
}

void WindowReadings::ShowTrend()
{
    trend::TTrendWindow *trend = trendWindow();
    if (!trendPlaced_) {
        // Beside the meter the first time; where the user puts it afterwards.
        trendPlaced_ = true;
        if (const QScreen *screen = window_->screen()) {
            const QRect frame = trend->frameGeometry();
            // The window cannot be narrower than its controls: the legend and the buttons.
            const int narrowest = trend->minimumSizeHint().width() + frame.width() - trend->width();
            const QRect place = TrendPlace(window_->frameGeometry(), frame.size(),
                                           screen->availableGeometry(), narrowest);
            // The place is a frame, while resize() takes the size without one, so only the
            // difference is applied: a frame 640 wide narrowed to 500 takes 140 off the inner
            // width.
            trend->resize(trend->size() - (frame.size() - place.size()));
            trend->move(place.topLeft());
        }
    }
    // show() alone would leave a minimized window minimized.
    if (trend->isMinimized())
        trend->showNormal();
    else
        trend->show();
    trend->raise();
    trend->activateWindow();
}

trend::TTrendWindow *WindowReadings::trendWindow()
{
    if (!trend_) {
        // Titled after the program ("ZE_3R - Tendencia"); a window made outside a program of
        // ours goes by its own caption.
        QString program = Application::Title();
        if (program.isEmpty())
            program = window_->windowTitle().trimmed();
        trend_ = new trend::TTrendWindow(program, curves_, window_);
        // Recording may have begun and readings may have been dropped before the window existed,
        // so both are handed over at creation.
        trend_->SetTitleSuffix(trendTitleSuffix());
        trend_->SetReadingsDropped(dropped_);
    }
    return trend_;
}

QString WindowReadings::trendTitleSuffix() const
{
    const QString path = recording_.Path();
    return path.isEmpty() ? QString() : tr("grabando en %1").arg(QFileInfo(path).fileName());
}

void WindowReadings::RecordFromDialog()
{
    if (recording_.Active())
        return;
    const QString path =
        dialog_(window_, SuggestedRecordPath(folders_.Folder(), QDateTime::currentDateTime()));
    // An empty path starts nothing and leaves the remembered folder as it was.
    if (path.isEmpty())
        return;
    recording_.Start(path);
    // Only a folder that took a record is worth coming back to.
    if (recording_.Active())
        folders_.Remember(QFileInfo(path).absolutePath());
}

void WindowReadings::StopRecording()
{
    recording_.Stop();
}

void WindowReadings::CopyReading()
{
    // This can be called before any reading has come, and dereferencing last_ needs one.
    if (!last_)
        return;
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(core::ReadingSummary(*last_, core::DecimalSeparator())));
}

void WindowReadings::recordingChanged()
{
    menu_->SetRecordingFile(recording_.Path());
    if (trend_)
        trend_->SetTitleSuffix(trendTitleSuffix());
}

} // namespace platform
