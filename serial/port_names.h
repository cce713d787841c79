#pragma once

#include "core/exchange_timing.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

// Which device the port number n ("COMn") stands for. On Linux:
// 1. METER_PORTS set (and not empty): a colon-separated list of device paths, its n-th entry is
//    port n; no entry or an empty one means no device.
// 2. Otherwise port n is the n-th serial port present, USB ports first (/dev/ttyACM*, then
//    /dev/ttyUSB*, each in numeric order), then the others.
// On Windows port n is \\.\COMn. Port numbers below 1 name no device.
// Device paths are bytes as the system gives them: a name that is not valid text in the user's
// encoding still opens the device it names.
namespace platform
{

// The port list offers "COM1" to "COM9".
inline constexpr int ListedPorts = core::PortCount;

// Pure resolution: meterPortsEnv is the variable's value (null or empty when unset), present
// every serial device path present, already in port order. Empty when no device.
QByteArray PortDevice(int portNum, const QByteArray &meterPortsEnv, const QByteArrayList &present);

// Serial device paths in port order: ttyACM, then ttyUSB (numeric order), then the rest
// (natural order); duplicates dropped. Pure.
QStringList OrderSerialPorts(const QStringList &devices);

// The serial device paths present now, in port order.
QStringList PresentSerialPorts();

// PortDevice from the environment and the devices present now. Discovery takes some 20 ms
// here (the system's device list): for several ports use PortDevices.
QByteArray PortDevice(int portNum);

// The devices of ports 1..lastPort (element i is port i + 1), from one look at the system.
QByteArrayList PortDevices(int lastPort);

} // namespace platform
