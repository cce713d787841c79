#include "window/window_readings.h"

#include "core/reading.h"
#include "core/reading_summary.h"
#include "trend/trend_window.h"
#include "window/trend_placement.h"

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
    connect(keys_, &ContextMenuKeys::Opening, this, &WindowReadings::menuOpening);
    recording_.SetChangeNotice([this] { recordingChanged(); });
    recordingChanged();
}

void WindowReadings::SetInputGauges(std::vector<QWidget *> gauges)
{
    gauges_ = std::move(gauges);
    menu_->OfferFourReadings();
    connect(menu_->CopyFourReadings, &QAction::triggered, this, &WindowReadings::CopyFourReadings,
            Qt::UniqueConnection);
    offerCopies();
}

void WindowReadings::Take(const core::RecordEntry &reading)
{
    const bool first = !last_;
    last_ = reading;
    if (gauges_.empty()) {
        if (first)
            offerCopies();
    } else if (lastOfInput_.insert_or_assign(reading.input, reading).second) {
        // An input's first reading: there is more to copy now.
        offerCopies();
    }
    trendWindow()->Add(reading);
}

void WindowReadings::menuOpening(QWidget *target)
{
    menuInput_.reset();
    for (std::size_t input = 0; input < gauges_.size(); ++input)
        if (gauges_[input] == target || gauges_[input]->isAncestorOf(target))
            menuInput_ = int(input);
    offerCopies();
}

const core::RecordEntry *WindowReadings::readingToCopy() const
{
    // One gauge: its last reading, wherever the menu opens.
    if (gauges_.empty())
        return last_ ? &*last_ : nullptr;
    if (!menuInput_)
        return nullptr;
    const auto found = lastOfInput_.find(*menuInput_);
    return found == lastOfInput_.end() ? nullptr : &found->second;
}

void WindowReadings::offerCopies()
{
    menu_->SetReadingAvailable(readingToCopy() != nullptr);
    menu_->SetFourReadingsAvailable(!lastOfInput_.empty());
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
            trend->resize(trend->size() - (frame.size() - place.size()));
            trend->move(place.topLeft());
        }
    }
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
        trend_ = new trend::TTrendWindow(curves_, window_);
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
    const core::RecordEntry *reading = readingToCopy();
    if (!reading)
        return;
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(core::ReadingSummary(*reading, core::DecimalSeparator())));
}

void WindowReadings::CopyFourReadings()
{
    // A line per input that has a reading, A0 first, as a table pastes them.
    QStringList lines;
    for (const auto &[input, reading] : lastOfInput_)
        lines << QString::fromStdString(core::ReadingSummary(reading, core::DecimalSeparator()));
    if (!lines.isEmpty())
        QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void WindowReadings::recordingChanged()
{
    menu_->SetRecordingFile(recording_.Path());
    if (trend_)
        trend_->SetTitleSuffix(trendTitleSuffix());
    emit RecordingChanged(recording_.Path());
}

} // namespace platform
