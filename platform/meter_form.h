#pragma once

#include "application.h"
#include "port_list.h"
#include "vacomm.h"

#include <QObject>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>

// What the two meter windows do alike with their frame, port list, button, poll timer and serial
// component. Each window keeps what is its own: its controls, texts, the order of its connect
// and disconnect steps, and what becomes of its exchange across a connection.
namespace platform
{

// A fixed-size window at its place, the given title, the chip icon, the design font, and the
// button face colour behind its controls.
void SetUpMeterWindow(QWidget &window, const QString &title, QRect place, bool minimizable);

// The port drop-down as both windows show it: its place, the text it starts with, bold Arial,
// black text, a hand cursor, and each item's device as its tooltip.
void SetUpPortList(TPortList &list, QRect place, const QString &text);

// A stopped poll timer. Precise: a coarse one can tick several milliseconds early.
QTimer *NewPollTimer(QObject *parent, std::chrono::milliseconds interval);

// The window's own box for a port that cannot be opened.
struct OpenFailureBox {
    QString text;
    QString caption;
    BoxIcon icon;
};

// Opens the port; true when it is open. A port that cannot be opened (EVaCommError) is shown in
// the window's own box instead of the component's message. Anything else is no "port not
// available" and passes on to the standard error display.
bool OpenPort(TVaComm &comm, const OpenFailureBox &box);

// The device went away while connected: says once, in the standard error display, what the
// component reported.
void ShowDeviceLoss(const QString &reason);

// Binds the window's components to its handlers. No exception leaves a handler: what one raises
// is shown in the standard error display (the component does that itself for its own events).
template <class Form> void WireHandlers(Form &form)
{
    QObject::connect(form.Puerto, &TPortList::Change, &form,
                     [&form] { Application::Guard([&form] { form.PuertoChange(); }); });
    QObject::connect(form.Boton1, &QPushButton::clicked, &form,
                     [&form] { Application::Guard([&form] { form.Boton1Click(); }); });
    QObject::connect(form.Timer1, &QTimer::timeout, &form,
                     [&form] { Application::Guard([&form] { form.Timer1Timer(); }); });
    form.PuertoCom->OnRxChar = [&form](int count) { form.PuertoComRxChar(count); };
    form.PuertoCom->OnDeviceLost = [&form](const QString &reason) {
        form.PuertoComDeviceLost(reason);
    };
}

// For the window's destructor: the timer and the port outlive the window's own body, so nothing
// may reach its handlers any more, and the port closes.
void ReleasePort(QTimer &timer, TVaComm &comm);

} // namespace platform
