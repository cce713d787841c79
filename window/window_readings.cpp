/*
 * Keeps the last readings and ties the context menu to them, to recording, to publishing and to
 * the trend window. Take stores a reading, refreshes the copy actions when an input gets its first
 * one, and hands it to the trend; recording and publishing are only started and stopped here.
 * Their changes come back through the change notices, which update the menu and emit the signals,
 * so a start or stop made elsewhere shows too.
 */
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
                               WindowPublishing &publishing, std::vector<trend::TrendCurve> curves)
    : QObject(window), window_(window), recording_(recording), publishing_(publishing),
      menu_(new ReadingsMenu(window)), keys_(new ContextMenuKeys(window, menu_)),
      curves_(std::move(curves))
{
    connect(menu_->ShowTrend, &QAction::triggered, this, &WindowReadings::ShowTrend);
    connect(menu_->Record, &QAction::triggered, this, &WindowReadings::RecordFromDialog);
    connect(menu_->StopRecording, &QAction::triggered, this, &WindowReadings::StopRecording);
    connect(menu_->Publish, &QAction::triggered, this, &WindowReadings::PublishFromDialog);
    connect(menu_->StopPublishing, &QAction::triggered, this, &WindowReadings::StopPublishing);
    connect(menu_->CopyReading, &QAction::triggered, this, &WindowReadings::CopyReading);
    connect(keys_, &ContextMenuKeys::Opening, this, &WindowReadings::menuOpening);
    // Each notice is followed by one direct call, so the menu also shows a recording or publishing
    // that began before this object was built.
    recording_.SetChangeNotice([this] { recordingChanged(); });
    recordingChanged();
    publishing_.SetChangeNotice([this] { publishingChanged(); });
    publishingChanged();
}

void WindowReadings::SetInputGauges(std::vector<QWidget *> gauges)
{
    gauges_ = std::move(gauges);
    menu_->OfferFourReadings();
    // The unique connection keeps a second call from making one trigger copy twice.
    connect(menu_->CopyFourReadings, &QAction::triggered, this, &WindowReadings::CopyFourReadings,
            Qt::UniqueConnection);
    offerCopies();
}

void WindowReadings::Take(const core::RecordEntry &reading)
{
    const bool first = !last_;
    last_ = reading;
    // insert_or_assign gives true only for a new key: with readings of inputs 0, 1, 0, the first
    // two refresh the menu and the third just replaces the stored reading.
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
    // Cleared first, so a menu opened away from the gauges does not keep the input of the opening
    // before.
    menuInput_.reset();
    // isAncestorOf is false for the widget itself, hence the separate comparison.
    for (std::size_t input = 0; input < gauges_.size(); ++input)
        if (gauges_[input] == target || gauges_[input]->isAncestorOf(target))
            menuInput_ = int(input);
    offerCopies();
}

// The pointer leads into last_ or lastOfInput_, so it is for immediate use: the next Take may
// overwrite what it points to.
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

// Counts even with no trend window yet; trendWindow hands the total over when it creates one.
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
            // Sizes here include the window frame. With a frame 816 wide around a window 800 wide
            // and a minimum hint of 400, narrowest is 400 + 816 - 800 = 416.
            const QRect frame = trend->frameGeometry();
            // The window cannot be narrower than its controls: the legend and the buttons.
            const int narrowest = trend->minimumSizeHint().width() + frame.width() - trend->width();
            const QRect place = TrendPlace(window_->frameGeometry(), frame.size(),
                                           screen->availableGeometry(), narrowest);
            // resize takes a size without the frame, so only the difference between the frames is
            // subtracted: a window 800 wide in an 816 frame, given a place of 700, becomes 800 -
            // (816 - 700) = 684.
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

// Creates the window on first use, with the title and drop count reached by then; later changes
// come to it through recordingChanged and Dropped.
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
    // Start reports a RecordError itself instead of passing it on, so Active() is what tells
    // whether the file opened.
    recording_.Start(path);
    // Only a folder that took a record is worth coming back to.
    if (recording_.Active())
        folders_.Remember(QFileInfo(path).absolutePath());
}

void WindowReadings::StopRecording()
{
    recording_.Stop();
}

void WindowReadings::PublishFromDialog()
{
    if (publishing_.Active())
        return;
    if (publishDialog_) {
        publishDialog_->raise();
        publishDialog_->activateWindow();
        return;
    }
    auto *dialog = new PublishDialog(labChoices_.Recalled(), window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    publishDialog_ = dialog;
    // The lambda holds dialog itself, since publishDialog_ is cleared when the dialog finishes.
    connect(dialog, &QDialog::accepted, this,
            [this, dialog] { publishTo(dialog->Choice(), dialog->Url()); });
    // Closed, it is no longer the open one, whenever it is deleted.
    connect(dialog, &QDialog::finished, this, [this] { publishDialog_.clear(); });
    dialog->open();
}

void WindowReadings::publishTo(const LabChoice &choice, const mqtt::BrokerUrl &url)
{
    // What was typed is worth coming back to whatever the broker does: a lab that is not up yet
    // is waited for, a refused login said by the mark.
    labChoices_.Remember(choice);
    mqtt::PublishOptions options;
    options.broker = url;
    options.announceHomeAssistant = choice.announce;
    // As on the command line: MQTT sends a password only with a user name.
    const std::optional<QByteArray> &password = publishing_.EnvironmentPassword();
    if (!url.user.isEmpty() && password && !password->isEmpty())
        options.password = password;
    publishing_.Start(options);
}

void WindowReadings::StopPublishing()
{
    publishing_.Stop();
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

void WindowReadings::publishingChanged()
{
    menu_->SetPublishing(publishing_.Active());
    // When publishing ends, the publisher is already destroyed by now: listeners get null, and a
    // pointer they kept from an earlier signal is no longer valid.
    emit PublishingChanged(publishing_.Publisher());
}

} // namespace platform
