#pragma once

#include "core/record_line.h"
#include "record/record_file_choice.h"
#include "trend/trend_curves.h"
#include "window/context_menu_keys.h"
#include "window/lab_choice.h"
#include "window/publish_dialog.h"
#include "window/readings_menu.h"
#include "window/record_dialog.h"
#include "window/window_publishing.h"
#include "window/window_recording.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace trend
{
class TTrendWindow;
}

namespace platform
{

// What a meter window offers besides its dial: its context menu, with the trend, recording to
// a file chosen in a dialog, publishing to a lab chosen in a dialog, and copying the last
// reading. The trend window is made with the
// first reading (or when asked for earlier) and takes every reading from then on, shown or not,
// so that it holds the whole session whenever it is opened.
//
// In a window with a gauge per input, "Copiar lectura" copies the last reading of the gauge the
// menu was opened on, and "Copiar las cuatro lecturas" every input's. The gauges take no
// keyboard focus (the window's only stops are the port list and the button), so a menu opened
// from the keyboard, or away from the gauges, concerns no gauge: it offers the four readings.
class WindowReadings : public QObject
{
    Q_OBJECT
  public:
    // For window, whose readings go to recording, publishing and to a trend of these curves;
    // builds the menu and its keys over the window's controls as they are now.
    WindowReadings(QWidget *window, WindowRecording &recording, WindowPublishing &publishing,
                   std::vector<trend::TrendCurve> curves);

    ReadingsMenu *Menu() const { return menu_; }
    ContextMenuKeys *Keys() const { return keys_; }

    // The window's gauges, the n-th showing input n: the menu then copies the reading of the
    // gauge it is opened on, and offers all of them at once.
    void SetInputGauges(std::vector<QWidget *> gauges);

    // The dialog that asks for the record file (the save dialog by default).
    void SetRecordDialog(RecordDialog dialog) { dialog_ = std::move(dialog); }

    // A completed reading of the window.
    void Take(const core::RecordEntry &reading);
    const std::optional<core::RecordEntry> &LastReading() const { return last_; }
    // A completed exchange of the window that was not the board's own reading: counted, and
    // the count shown by the trend.
    void Dropped();
    // The trend window; none before the first reading or the first ShowTrend.
    trend::TTrendWindow *Trend() const { return trend_; }

    // The menu's actions.
    void ShowTrend();
    void RecordFromDialog();
    void StopRecording();
    // Opens the lab's dialog (window-modal, not waited for: its "Publicar" starts publishing),
    // or raises it when open.
    void PublishFromDialog();
    void StopPublishing();
    // The lab's dialog while it is open, else none.
    PublishDialog *OpenPublishDialog() const { return publishDialog_; }
    void CopyReading();
    void CopyFourReadings();

  signals:
    // The file being recorded to, empty when recording stopped (by the user or by a failure).
    void RecordingChanged(const QString &path);
    // The publisher when publishing started, none when it ended.
    void PublishingChanged(platform::mqtt::MqttPublisher *publisher);

  private:
    void recordingChanged();
    void publishingChanged();
    void publishTo(const LabChoice &choice, const mqtt::BrokerUrl &url);
    void menuOpening(QWidget *target);
    void offerCopies();
    // The reading "Copiar lectura" copies now, if there is one.
    const core::RecordEntry *readingToCopy() const;
    trend::TTrendWindow *trendWindow();
    QString trendTitleSuffix() const;

    QWidget *window_;
    WindowRecording &recording_;
    WindowPublishing &publishing_;
    ReadingsMenu *menu_;
    ContextMenuKeys *keys_;
    RecordDialog dialog_ = AskRecordFile;
    RecordFolderMemory folders_;
    LabChoiceMemory labChoices_;
    QPointer<PublishDialog> publishDialog_;
    std::optional<core::RecordEntry> last_;
    std::vector<QWidget *> gauges_;
    std::map<int, core::RecordEntry> lastOfInput_;
    // The input whose gauge the menu was opened on; none away from the gauges.
    std::optional<int> menuInput_;
    std::uint64_t dropped_ = 0;
    std::vector<trend::TrendCurve> curves_;
    trend::TTrendWindow *trend_ = nullptr;
    bool trendPlaced_ = false;
};

} // namespace platform
