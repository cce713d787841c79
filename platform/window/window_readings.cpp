#include "platform/window/window_readings.h"

#include "core/reading.h"
#include "core/reading_summary.h"

#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>

namespace platform
{

WindowReadings::WindowReadings(QWidget *window, WindowRecording &recording)
    : QObject(window), window_(window), recording_(recording), menu_(new ReadingsMenu(window)),
      keys_(new ContextMenuKeys(window, menu_))
{
    connect(menu_->ShowTrend, &QAction::triggered, this, &WindowReadings::ShowTrend);
    connect(menu_->Record, &QAction::triggered, this, &WindowReadings::RecordFromDialog);
    connect(menu_->StopRecording, &QAction::triggered, this, &WindowReadings::StopRecording);
    connect(menu_->CopyReading, &QAction::triggered, this, &WindowReadings::CopyReading);
    recording_.SetChangeNotice([this] { recordingChanged(); });
    recordingChanged();
}

void WindowReadings::Take(const core::RecordEntry &reading)
{
    if (!last_)
        menu_->SetReadingAvailable(true);
    last_ = reading;
}

void WindowReadings::ShowTrend() {}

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
    if (!last_)
        return;
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(core::ReadingSummary(*last_, core::DecimalSeparator())));
}

void WindowReadings::recordingChanged()
{
    menu_->SetRecordingFile(recording_.Path());
}

} // namespace platform
