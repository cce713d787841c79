#pragma once

#include <QSerialPort>
#include <QString>
#include <QThread>

namespace platform
{

// Line settings and buffering of the serial component; each program's form fills one.
struct VaCommSettings {
    qint32 Baudrate = 9600;
    QSerialPort::DataBits Databits = QSerialPort::Data8;
    QSerialPort::Parity Parity = QSerialPort::NoParity;
    QSerialPort::StopBits Stopbits = QSerialPort::OneStop;
    bool ErrorChar = false; // replace bytes with parity errors; inert, parity is never checked
    int PortNum = 0;
    QString DeviceName = QStringLiteral("COM%d");
    QString Device;          // the device to open; empty: the one the port number stands for
    qint64 ReadSize = 4096;  // most received bytes held while nobody reads; older ones give way
    qint64 WriteSize = 2048; // most bytes queued for sending; WriteChar refuses beyond it
    // Kept as a setting: writes leave from the UI thread at once, there is no write thread.
    QThread::Priority WritePriority = QThread::HighestPriority;
};

} // namespace platform
