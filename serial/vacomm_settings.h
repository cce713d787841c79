#pragma once

#include "core/exchange_timing.h"

#include <QByteArray>
#include <QSerialPort>
#include <QString>

namespace platform
{

// Line settings and buffering of the serial component; each program's form fills one. Parity is
// never checked and writes leave from the UI thread at once, so there is neither an error
// character to replace bad bytes with nor a write thread to give a priority.
struct VaCommSettings {
    qint32 Baudrate = core::BitRate;
    QSerialPort::DataBits Databits = QSerialPort::Data8;
    QSerialPort::Parity Parity = QSerialPort::NoParity;
    QSerialPort::StopBits Stopbits = QSerialPort::OneStop;
    int PortNum = 0;
    QString DeviceName = QStringLiteral("COM%d");
    QByteArray Device;          // the device to open; empty: the one the port number stands for
    qint64 ReadSize = 4096;  // most received bytes held while nobody reads; older ones give way
    qint64 WriteSize = 2048; // most bytes queued for sending; WriteChar refuses beyond it
};

} // namespace platform
