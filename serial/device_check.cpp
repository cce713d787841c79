#include "serial/device_check.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace platform
{

DeviceCheck CheckDevice(qintptr handle)
{
#ifdef Q_OS_UNIX
    const int fd = static_cast<int>(handle);
    pollfd p{fd, POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&p, 1, 0);
    while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return {true, QString::fromLocal8Bit(std::strerror(errno))};
    if (!(p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return {};
    // The reason in the system's words: a hung-up terminal refuses its settings, a terminal
    // whose other end closed refuses reads; both say "Input/output error".
    int code = EIO;
    termios settings{};
    char byte = 0;
    if (p.revents & POLLNVAL)
        code = EBADF;
    else if (::tcgetattr(fd, &settings) != 0)
        code = errno;
    else if (::read(fd, &byte, 1) < 0 && errno != EAGAIN && errno != EINTR)
        code = errno;
    return {true, QString::fromLocal8Bit(std::strerror(code))};
#else
    Q_UNUSED(handle);
    // Qt's own error stands: the system does not return empty reads there.
    return {true, {}};
#endif
}

QString DeviceLostMessage(const QString &portName, const QString &devicePath, const QString &reason)
{
    QString text = QCoreApplication::translate("platform::DeviceCheck",
                                               "EL PUERTO %1 DE LA PLACA (%2) HA DESAPARECIDO")
                       .arg(portName, devicePath);
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    return text;
}

} // namespace platform
