#pragma once

#include <QAction>
#include <QMenu>
#include <QString>

namespace platform
{

// The meter window's context menu: the trend, recording, publishing to the lab and the last
// reading (and in the four-input window, the last reading of each input). It shows what it is
// told: whether and where the window records, whether it publishes, whether a reading exists to
// copy.
class ReadingsMenu : public QMenu
{
    Q_OBJECT
  public:
    explicit ReadingsMenu(QWidget *parent = nullptr);

    QAction *ShowTrend = nullptr;
    QAction *Record = nullptr;
    QAction *StopRecording = nullptr;
    QAction *Publish = nullptr;
    QAction *StopPublishing = nullptr;
    QAction *CopyReading = nullptr;
    // "Copiar las cuatro lecturas": none until OfferFourReadings.
    QAction *CopyFourReadings = nullptr;

    // The file being recorded to (its name is shown, "Dejar de grabar (lecturas-....csv)"), or
    // empty when not recording.
    void SetRecordingFile(const QString &path);
    // Whether the window publishes (to the lab or any broker).
    void SetPublishing(bool publishing);
    void SetReadingAvailable(bool available);
    // Adds copying every input's last reading at once, after "Copiar lectura".
    void OfferFourReadings();
    void SetFourReadingsAvailable(bool available);
};

} // namespace platform
