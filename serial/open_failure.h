#pragma once

#include "serial/port_description.h"
#include "serial/device_holders.h"

#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform
{

// Why a port could not be opened, in the terms a user can act on.
enum class OpenFailureReason {
    NoDevice,         // the port number stands for no device (none picked, or too few ports)
    Missing,          // the device the port stands for is not there (board unplugged)
    PermissionDenied, // this user may not open it
    InUse,            // another program has it
    NotSerial,        // it is there but is no serial port
    Other,            // the system's own reason says the rest
};

// What was known when an open failed: what the open said, and what the system tells of the
// device right after.
struct OpenFailureFacts {
    QString portName;         // "COM1"; empty when a device was named directly
    QString device;           // as the port names it; empty: the port stands for no device
    bool portsListed = false; // the ports come from a list (METER_PORTS, --ports)
    QString portList;         // that list, when it has no entry for the port
    int portNumber = 0;       // the number picked; 0 or less: none
    int detectedPorts = 0;    // serial ports found on the system

    QSerialPort::SerialPortError error = QSerialPort::NoError; // Qt's; NoError: failed before
    int systemError = 0;  // the system's error number of the step that failed, if known
    QString systemReason; // the system's (or Qt's) words for it

    bool exists = false;               // the device (a link followed) is there
    bool terminal = true;              // it is a terminal device, as serial ports are
    PortFacts access;                  // whether this user may open it, and if not the group
    std::vector<DeviceHolder> holders; // programs that have it open
    QStringList presentPorts;          // serial ports present now, for the user to pick from
};

// Pure: the reason the facts show.
OpenFailureReason ClassifyOpenFailure(const OpenFailureFacts &facts);

// The reason and what to do about it, for the window's box under its own text: Spanish, one
// sentence a line, through the translation of the window's texts.
QString OpenFailureAdvice(const OpenFailureFacts &facts);

// The same for standard error, in English on one line: "cannot open COM1 (/dev/ttyACM0): it is
// in use by another program: quadmeter (PID 4242); close it, or disconnect it, and try again".
QString OpenFailureLine(const OpenFailureFacts &facts);

// "COM1 (/dev/ttyACM0)", "COM1" when the port has no device, "/dev/pts/3" when a device was
// named directly.
QString PortPlace(const QString &portName, const QString &device);

// Facts about the device right after a failed open, from the system (the folder of the device
// and the lock folders, /proc, the user's groups) and the ports present now.
OpenFailureFacts GatherOpenFailureFacts(const QString &portName, int portNumber,
                                        const QByteArray &device, bool portsListed,
                                        QSerialPort::SerialPortError error, int systemError,
                                        const QString &systemReason);

} // namespace platform
