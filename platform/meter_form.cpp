/*
 * Does the setup and teardown steps that the meter windows share, working on the widgets, timer
 * and serial component the caller passes in and keeping no state of its own. A port that fails to
 * open ends in the caller's box and a false result; a device lost later goes to the standard error
 * display.
 */
#include "meter_form.h"

#include "fonts.h"
#include "pictures.h"
#include "port_names.h"

#include <QPalette>

namespace platform
{

void SetUpMeterWindow(QWidget &window, const QString &title, QRect place, bool minimizable)
{
    window.setWindowTitle(title);
    // CustomizeWindowHint drops the default title bar hints, so only those named here apply and
    // minimising has to be added.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                            Qt::MSWindowsFixedSizeDialogHint;
    if (minimizable)
        flags |= Qt::WindowMinimizeButtonHint;
    // setWindowFlags hides a window already on screen, so this belongs before show().
    window.setWindowFlags(flags);
    window.setWindowIcon(ChipIcon());
    window.setFixedSize(place.size());
    window.move(place.topLeft());
    window.setFont(DesignFont(QStringLiteral("MS Sans Serif"), 11, false));
    window.setAutoFillBackground(true);
    window.setBackgroundRole(QPalette::Button);
}

void SetUpPortList(TPortList &list, QRect place, const QString &text)
{
    list.setGeometry(place);
    list.setEditText(text);
    list.setMaxVisibleItems(8);
    list.setFont(DesignFont(QStringLiteral("Arial"), 13, true));
    QPalette palette = list.palette();
    palette.setColor(QPalette::Text, Qt::black);
    list.setPalette(palette);
    list.setCursor(Qt::PointingHandCursor);
    list.SetDeviceDescriber(DescribePorts);
}

QTimer *NewPollTimer(QObject *parent, std::chrono::milliseconds interval)
{
    auto *timer = new QTimer(parent);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(interval);
    return timer;
}

bool OpenPort(TVaComm &comm, const OpenFailureBox &box)
{
    try {
        comm.Open();
        return true;
    } catch (const EVaCommError &) {
        Application::ShowMessage(box.text, box.caption, box.icon);
        return false;
    }
}

void ShowDeviceLoss(const QString &reason)
{
    // Wrapped as an exception, the reason gets the same closing full stop and Stop icon as other
    // errors.
    Application::ShowException(EVaCommError(reason));
}

void ReleasePort(QTimer &timer, TVaComm &comm)
{
    timer.stop();
    // Cleared before Close(), so nothing raised while closing can call into the window.
    comm.OnRxChar = nullptr;
    comm.OnDeviceLost = nullptr;
    comm.Close();
}

} // namespace platform
