#include "window/readings_menu.h"

#include <QFileInfo>

namespace platform
{

ReadingsMenu::ReadingsMenu(QWidget *parent) : QMenu(parent)
{
    ShowTrend = addAction(tr("Ver tendencia"));
    addSeparator();
    Record = addAction(tr("Grabar lecturas..."));
    StopRecording = addAction(tr("Dejar de grabar"));
    addSeparator();
    Publish = addAction(tr("Publicar en el laboratorio..."));
    StopPublishing = addAction(tr("Dejar de publicar"));
    addSeparator();
    CopyReading = addAction(tr("Copiar lectura"));
    SetRecordingFile({});
    SetPublishing(false);
    SetReadingAvailable(false);
}

void ReadingsMenu::SetRecordingFile(const QString &path)
{
    // One recording at a time: another file is chosen once this one is stopped.
    Record->setEnabled(path.isEmpty());
    StopRecording->setEnabled(!path.isEmpty());
    // A "&" in the file name is shown, not taken as the action's shortcut letter.
    const QString name = QFileInfo(path).fileName().replace(QLatin1Char('&'), QStringLiteral("&&"));
    StopRecording->setText(path.isEmpty() ? tr("Dejar de grabar")
                                          : tr("Dejar de grabar (%1)").arg(name));
}

void ReadingsMenu::SetPublishing(bool publishing)
{
    // One broker at a time: another lab is chosen once this publishing is stopped.
    Publish->setEnabled(!publishing);
    StopPublishing->setEnabled(publishing);
}

void ReadingsMenu::SetReadingAvailable(bool available)
{
    CopyReading->setEnabled(available);
}

void ReadingsMenu::OfferFourReadings()
{
    if (CopyFourReadings)
        return;
    CopyFourReadings = addAction(tr("Copiar las cuatro lecturas"));
    SetFourReadingsAvailable(false);
}

void ReadingsMenu::SetFourReadingsAvailable(bool available)
{
    if (CopyFourReadings)
        CopyFourReadings->setEnabled(available);
}

} // namespace platform
