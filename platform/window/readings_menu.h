#pragma once

#include <QAction>
#include <QMenu>
#include <QString>

namespace platform
{

// The meter window's context menu: the trend, recording and the last reading. It shows what it
// is told: whether and where the window records, whether a reading exists to copy.
class ReadingsMenu : public QMenu
{
    Q_OBJECT
  public:
    explicit ReadingsMenu(QWidget *parent = nullptr);

    QAction *ShowTrend = nullptr;
    QAction *Record = nullptr;
    QAction *StopRecording = nullptr;
    QAction *CopyReading = nullptr;

    // The file being recorded to (its name is shown, "Dejar de grabar (lecturas-....csv)"), or
    // empty when not recording.
    void SetRecordingFile(const QString &path);
    void SetReadingAvailable(bool available);
};

} // namespace platform
