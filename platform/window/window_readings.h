#pragma once

#include "core/record_line.h"
#include "platform/readings/record_file_choice.h"
#include "platform/readings/window_recording.h"
#include "platform/window/context_menu_keys.h"
#include "platform/window/readings_menu.h"
#include "platform/window/record_dialog.h"

#include <QObject>

#include <optional>

namespace platform
{

// What a meter window offers besides its dial: its context menu, with the trend, recording to
// a file chosen in a dialog, and copying the last reading.
class WindowReadings : public QObject
{
    Q_OBJECT
  public:
    // For window, whose readings go to recording; builds the menu and its keys over the
    // window's controls as they are now.
    WindowReadings(QWidget *window, WindowRecording &recording);

    ReadingsMenu *Menu() const { return menu_; }
    ContextMenuKeys *Keys() const { return keys_; }

    // The dialog that asks for the record file (the save dialog by default).
    void SetRecordDialog(RecordDialog dialog) { dialog_ = std::move(dialog); }

    // A completed reading of the window.
    void Take(const core::RecordEntry &reading);
    const std::optional<core::RecordEntry> &LastReading() const { return last_; }

    // The menu's actions.
    void ShowTrend();
    void RecordFromDialog();
    void StopRecording();
    void CopyReading();

  private:
    void recordingChanged();

    QWidget *window_;
    WindowRecording &recording_;
    ReadingsMenu *menu_;
    ContextMenuKeys *keys_;
    RecordDialog dialog_ = AskRecordFile;
    RecordFolderMemory folders_;
    std::optional<core::RecordEntry> last_;
};

} // namespace platform
