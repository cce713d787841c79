#include "serial/vacomm.h"

#include "serial/device_check.h"
#include "serial/handler_errors.h"
#include "serial/port_names.h"
#include "serial/open_failure.h"

#include <QFile>
#include <QMetaObject>
#include <QScopedValueRollback>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace platform
{

QString PurgeErrorMessage(int code, const QString &description)
{
    QString text = description;
    while (!text.isEmpty() && (text.back().isSpace() || text.back() == QLatin1Char('.')))
        text.chop(1);
    return QStringLiteral("Error clearing buffers (%1), %2").arg(code).arg(text);
}

TVaComm::TVaComm(QObject *parent) : QObject(parent)
{
    connect(&port_, &QSerialPort::readyRead, this, &TVaComm::onReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &TVaComm::onError);
}

TVaComm::~TVaComm()
{
    Close();
}

void TVaComm::SetSettings(const VaCommSettings &settings)
{
    if (port_.isOpen())
        throw EVaCommError(
            QStringLiteral("%1: settings cannot change while the port is open").arg(DeviceName()));
    settings_ = settings;
}

void TVaComm::SetPortNum(int n)
{
    if (port_.isOpen())
        throw EVaCommError(
            QStringLiteral("%1: the port number cannot change while the port is open")
                .arg(DeviceName()));
    settings_.PortNum = n;
}

QString TVaComm::DeviceName() const
{
    return QString(settings_.DeviceName).replace(QLatin1String("%d"), QString::number(PortNum()));
}

QByteArray TVaComm::deviceFile() const
{
    if (!settings_.Device.isEmpty())
        return settings_.Device;
#ifdef Q_OS_WIN
    return QFile::encodeName(QStringLiteral("\\\\.\\") + DeviceName());
#else
    return PortDevice(PortNum());
#endif
}

QString TVaComm::DevicePath() const
{
    return QFile::decodeName(deviceFile());
}

void TVaComm::applySettings()
{
    port_.setBaudRate(settings_.Baudrate);
    port_.setDataBits(settings_.Databits);
    port_.setParity(settings_.Parity);
    port_.setStopBits(settings_.Stopbits);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // The bound is kept by onReadyRead: a full Qt buffer would stop read notifications, and
    // then neither new bytes nor a vanished device would ever be noticed again.
    port_.setReadBufferSize(0);
}

EVaCommError TVaComm::openFailure(const QByteArray &file, QSerialPort::SerialPortError error,
                                  int systemError, const QString &reason) const
{
    const QByteArray list = qgetenv("METER_PORTS");
    const bool listed = !settings_.Device.isEmpty() || !list.isEmpty();
    auto facts = std::make_shared<OpenFailureFacts>(
        GatherOpenFailureFacts(DeviceName(), PortNum(), file, listed, error, systemError, reason));
    if (settings_.Device.isEmpty())
        facts->portList = QFile::decodeName(list);
    const QString line = OpenFailureLine(*facts);
    return EVaCommError(line, std::move(facts));
}

void TVaComm::Open()
{
    if (port_.isOpen())
        throw EVaCommError(QStringLiteral("%1: the port is already open").arg(DeviceName()));
    const QByteArray file = deviceFile();
    if (file.isEmpty())
        throw openFailure(file, QSerialPort::NoError, 0, {});
    QString device = QFile::decodeName(file);
#ifndef Q_OS_WIN
    // The lock that keeps other programs out is named after the device: a link to it would get
    // a lock of its own, so open the device the link points to. Resolved from the bytes, so
    // that a link whose name is not valid text still leads to its device.
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(file.constData(), nullptr), &std::free);
    if (!resolved) {
        const int code = errno;
        throw openFailure(file, QSerialPort::NoError, code,
                          QString::fromLocal8Bit(std::strerror(code)));
    }
    device = QFile::decodeName(resolved.get());
    if (QFile::encodeName(device) != resolved.get())
        throw openFailure(file, QSerialPort::NoError, 0,
                          QStringLiteral("the device's own name is not valid text"));
#endif
    port_.setPortName(device);
    applySettings();
    std::this_thread::sleep_until(settledAt_);
    if (!port_.open(QIODevice::ReadWrite)) {
        const int code = errno;
        const QSerialPort::SerialPortError error = port_.error();
        const QString reason = port_.errorString();
        port_.clearError();
        // Qt words a failed system call in the system's words; its own refusals (a lock file
        // another program holds) leave behind whatever error number came before.
        const bool systemSaid = reason == QString::fromLocal8Bit(std::strerror(code));
        throw openFailure(file, error, systemSaid ? code : 0, reason);
    }
    // A pseudo-terminal has no modem lines: refusing to drop them there is not a failure.
    for (const bool ok : {port_.setDataTerminalReady(false), port_.setRequestToSend(false)}) {
        if (!ok && port_.error() != QSerialPort::UnsupportedOperationError) {
            const QString reason = port_.errorString();
            port_.close();
            port_.clearError();
            // The device is open, so it is neither missing nor taken: the system's words tell.
            throw openFailure(file, QSerialPort::UnknownError, 0, reason);
        }
    }
    // Bytes that reached a pseudo-terminal while nobody had it open would otherwise greet the
    // new connection; a real port starts with an empty queue too.
    port_.clear(QSerialPort::Input);
    port_.clearError();
    bytesCame_ = false;
    lossPending_ = false;
    openPath_ = QFile::decodeName(file);
}

void TVaComm::Close()
{
    if (!port_.isOpen())
        return;
    port_.clear(QSerialPort::Output); // unsent output is dropped, not drained
    port_.close();
    port_.clearError();
    bytesCame_ = false;
    lossPending_ = false; // a loss noticed just before is moot now
    settledAt_ = std::chrono::steady_clock::now() + CloseDelay;
}

void TVaComm::purge(bool output)
{
    if (!port_.isOpen())
        return;
#ifdef Q_OS_UNIX
    if (::tcflush(port_.handle(), output ? TCIOFLUSH : TCIFLUSH) != 0) {
        const int code = errno;
        throw EVaCommError(PurgeErrorMessage(code, QString::fromLocal8Bit(std::strerror(code))));
    }
#endif
    consumed_ += port_.bytesAvailable();
    if (!port_.clear(output ? QSerialPort::AllDirections : QSerialPort::Input)) {
        const QSerialPort::SerialPortError code = port_.error();
        const QString reason = port_.errorString();
        port_.clearError();
        throw EVaCommError(PurgeErrorMessage(int(code), reason));
    }
    bytesCame_ = false;
}

void TVaComm::PurgeRead()
{
    purge(false);
}

void TVaComm::PurgeReadWrite()
{
    purge(true);
}

bool TVaComm::WriteChar(std::uint8_t byte)
{
    if (!port_.isOpen() || lossPending_)
        return false;
    if (port_.bytesToWrite() >= settings_.WriteSize)
        return false;
    const char c = static_cast<char>(byte);
#ifdef Q_OS_UNIX
    // Nothing queued before it: hand the byte to the device directly. It leaves at once and in
    // order, and the event loop is not woken twice to watch for room to write, which is most of
    // what a poll costs the program between readings.
    if (port_.bytesToWrite() == 0) {
        const ssize_t written = ::write(port_.handle(), &c, 1);
        if (written == 1)
            return true;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            noteLoss(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
#endif
    // A full device queue makes Qt report a ResourceError here, which is no loss: the byte
    // waits in Qt's queue. A device that is really gone shows on the read side.
    const QScopedValueRollback writing(inWrite_, true);
    if (port_.write(&c, 1) != 1)
        return false;
    // write() only fills Qt's buffer; hand the byte to the device now, since the board times
    // the bytes (the channel byte must leave before the pause, not with the request after it).
    if (!port_.flush() && port_.bytesToWrite() == 0)
        return false;
    if (port_.error() != QSerialPort::NoError)
        port_.clearError();
    return true;
}

bool TVaComm::InputWaiting() const
{
    if (!port_.isOpen())
        return false;
    if (port_.bytesAvailable() > 0)
        return true;
#ifdef Q_OS_UNIX
    int queued = 0;
    if (::ioctl(port_.handle(), FIONREAD, &queued) == 0)
        return queued > 0;
#endif
    return false;
}

std::string TVaComm::ReadText()
{
    if (!port_.isOpen())
        return {};
    const QByteArray data = port_.readAll();
    consumed_ += data.size();
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

void TVaComm::onReadyRead()
{
    // A flood nobody reads: the oldest bytes give way so memory stays bounded.
    const qint64 excess = port_.bytesAvailable() - settings_.ReadSize;
    if (excess > 0)
        consumed_ += port_.skip(excess);
    bytesCame_ = true;
    // Straight to the handler: a queued hand-over would cost the poll a second pass of the event
    // loop for every byte. Should the handler run a nested loop, Qt holds back readyRead for
    // what comes meanwhile; deliverArrival counts those bytes itself.
    if (!inHandler_)
        deliverArrival();
}

void TVaComm::postDelivery()
{
    if (inHandler_ || deliveryPosted_)
        return;
    deliveryPosted_ = true;
    // Queued so that the handler never runs inside Qt's read notification, where a nested
    // event loop would suppress the readyRead that tells us bytes came meanwhile.
    QMetaObject::invokeMethod(this, &TVaComm::deliverArrival, Qt::QueuedConnection);
}

void TVaComm::deliverArrival()
{
    deliveryPosted_ = false;
    if (inHandler_ || !bytesCame_ || !port_.isOpen() || lossPending_)
        return;
    bytesCame_ = false;
    const qint64 pending = port_.bytesAvailable();
    if (pending <= 0 || !OnRxChar)
        return;
    const qint64 consumedBefore = consumed_;
    inHandler_ = true;
    GuardHandler([&] { OnRxChar(static_cast<int>(pending)); });
    inHandler_ = false;
    if (!port_.isOpen())
        return;
    const qint64 cameMeanwhile = port_.bytesAvailable() - pending + (consumed_ - consumedBefore);
    if (cameMeanwhile > 0)
        bytesCame_ = true;
    if (bytesCame_)
        postDelivery();
}

void TVaComm::onError(QSerialPort::SerialPortError error)
{
    // A write the device failed is its loss too; a ResourceError during a write only says the
    // device queue is full (see WriteChar).
    if (error == QSerialPort::WriteError) {
        noteLoss(port_.errorString());
        return;
    }
    if (inWrite_ || (error != QSerialPort::ReadError && error != QSerialPort::ResourceError))
        return;
    if (!port_.isOpen() || lossPending_)
        return;
    // Qt takes an empty read for a read error and words it with whatever the thread's last
    // failed call left behind ("Inappropriate ioctl for device"). Reads come back empty on a
    // device that is still there whenever another program took the bytes first, so only the
    // device itself can say whether it is gone.
    const DeviceCheck check = CheckDevice(port_.handle());
    if (!check.gone) {
        port_.clearError();
        // On what it takes for a resource error Qt also stops watching for input: watch again.
        if (error == QSerialPort::ResourceError)
            port_.setReadBufferSize(0);
        return;
    }
    noteLoss(check.reason.isEmpty() ? port_.errorString() : check.reason);
}

void TVaComm::noteLoss(const QString &reason)
{
    if (!port_.isOpen() || lossPending_)
        return;
    lossPending_ = true;
    lossCause_ = reason;
    lossReason_ = DeviceLostMessage(DeviceName(), openPath_, reason);
    // Closing inside Qt's own notification would pull the buffers from under it; the queued
    // call runs on the very next pass of the event loop.
    QMetaObject::invokeMethod(this, &TVaComm::handleLoss, Qt::QueuedConnection);
}

void TVaComm::handleLoss()
{
    if (!lossPending_)
        return;
    port_.close();
    port_.clearError();
    lossPending_ = false;
    bytesCame_ = false;
    if (OnDeviceLost)
        GuardHandler([&] { OnDeviceLost(lossReason_); });
}

} // namespace platform
