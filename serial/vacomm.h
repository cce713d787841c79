#pragma once

// The serial library (meter_serial): our serial component over QSerialPort, the port names
// COM1..COM9 and the devices they stand for, why a port cannot be opened and what to do, and
// where a handler's failure goes. It uses core/ and Qt Core and Serial Port only, so that a
// program without windows (meterlog) talks to the board through it too; it knows nothing of
// records, trends, brokers or windows, and none of those may be needed to build it.

#include "core/serial_line.h"
#include "serial/vacomm_error.h"
#include "serial/vacomm_settings.h"

#include <QObject>
#include <QSerialPort>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace platform
{

// The serial component the forms use: one port, opened exclusively with fixed line settings,
// bytes queued and flushed at once, arrivals handed to the UI thread one at a time.
//
// Arrivals are never re-entrant: while OnRxChar runs (a modal box inside it included) further
// bytes only mark that an arrival is due; when the handler returns, one arrival is delivered if
// bytes came meanwhile. Bytes a handler leaves unread raise no new arrival until more bytes come.
//
// A device that goes away (adapter unplugged, far end of a pseudo-terminal closed) is closed at
// once and reported once through OnDeviceLost; Qt would otherwise keep polling the dead device.
class TVaComm : public QObject, public core::SerialLine
{
    Q_OBJECT
  public:
    // The rest the board gets after a close: the next Open waits until this much time has passed
    // since the close, so a quick reconnect finds the board settled while the close itself
    // never holds up the window.
    static constexpr std::chrono::milliseconds CloseDelay{300};

    explicit TVaComm(QObject *parent = nullptr);
    ~TVaComm() override;

    void SetSettings(const VaCommSettings &settings);
    const VaCommSettings &Settings() const { return settings_; }

    int PortNum() const { return settings_.PortNum; }
    // Throws EVaCommError while the port is open, and then changes nothing.
    void SetPortNum(int n);

    bool Active() const { return port_.isOpen(); }
    // Received bytes are waiting to be read, in the component or still in the system's queue:
    // the board has said something since the last read, whether or not the program has been
    // scheduled to hear it.
    bool InputWaiting() const;
    // "COM<n>": the device name pattern with %d replaced by the port number.
    QString DeviceName() const;
    // The device Open opens, as text for the user: the settings' Device when given, else the one
    // the port number stands for right now; empty when there is none.
    QString DevicePath() const;

    // Waits out what is left of CloseDelay after the last close, then opens. Throws EVaCommError
    // with the system's reason; a failed Open leaves the port closed.
    void Open();
    // Stops arrivals, drops unsent output and closes the device; returns at once. Never throws;
    // does nothing on a closed port.
    void Close();
    // Discard received bytes (and, for PurgeReadWrite, unsent ones too). Nothing on a closed
    // port; EVaCommError "Error clearing buffers (%d), %s" when the device refuses.
    void PurgeRead();
    void PurgeReadWrite();

    // Queues the byte and hands it to the device at once; never blocks, never throws. False on a
    // closed or lost port, or when WriteSize bytes are already waiting. A device that fails the
    // write is lost: false, and the loss is reported once through OnDeviceLost.
    bool WriteChar(std::uint8_t byte) override;
    // Every pending received byte, in arrival order, NULs included; empty on a closed port.
    std::string ReadText() override;

    // Received bytes are pending: Count of them. UI thread; exceptions go to the error display.
    std::function<void(int Count)> OnRxChar;
    // The device went away while open: called once per loss, after the device was closed, with
    // the text for the user: which port and device went, then the system's reason. A device
    // that is still there is never reported, whatever its reads return. Exceptions go to the
    // error display.
    std::function<void(const QString &reason)> OnDeviceLost;
    // The system's own words for the last loss, for a program that tells it in its own.
    const QString &LossCause() const { return lossCause_; }

  private:
    // The device's path as the system names it: bytes, since a name need not be valid text.
    QByteArray deviceFile() const;
    void applySettings();
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void postDelivery();
    void deliverArrival();
    void noteLoss(const QString &reason);
    void handleLoss();
    void purge(bool output);
    // The failure of an open of this device, with what the system tells about why.
    EVaCommError openFailure(const QByteArray &file, QSerialPort::SerialPortError error,
                             int systemError, const QString &reason) const;

    VaCommSettings settings_;
    QSerialPort port_;
    bool inHandler_ = false; // OnRxChar is running (maybe inside a nested event loop)
    bool bytesCame_ = false; // bytes arrived since the last arrival was delivered
    bool deliveryPosted_ = false;
    qint64 consumed_ = 0;      // bytes taken out of the input so far (read, skipped or purged)
    bool inWrite_ = false;     // errors now come from a write, not from a vanished device
    bool lossPending_ = false; // a loss was seen and its handling is queued
    QString lossReason_;
    QString lossCause_;
    QString openPath_; // the device as the user named it, for the loss report
    std::chrono::steady_clock::time_point settledAt_{}; // when the board has rested after a close
};

} // namespace platform
