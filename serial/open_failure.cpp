/*
 * Turns the facts known after a failed open into one reason, and the reason into a text:
 * translated lines for a window, or a single English line. Both texts start from
 * ClassifyOpenFailure, so the same facts give the same reason in each. The remedy for a refused
 * permission comes from the port description's functions, in the matching language. Nothing here
 * asks the system about the device; the facts must be gathered beforehand.
 */
#include "serial/open_failure.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>

namespace platform
{

namespace
{

// The window's texts, in the translation context "OpenFailure".
struct Texts {
    // The macro gives the struct a static tr(), so the free functions below can translate without
    // a QObject.
    Q_DECLARE_TR_FUNCTIONS(OpenFailure)
};

// The system's words end without a full stop, so that a sentence can go on after them.
QString withoutFullStop(QString text)
{
    // Spaces and stops are stripped in any mix, so "Input/output error. " becomes "Input/output
    // error". The test for empty comes first because back() needs at least one character.
    while (!text.isEmpty() && (text.back().isSpace() || text.back() == QLatin1Char('.')))
        text.chop(1);
    return text;
}

// The program with the lock is the one keeping the port; the others merely have it open too
// (a simulated board keeps its own end open, a modem manager probes it). Without a lock, any of
// them may be the one.
QString holdersText(const std::vector<DeviceHolder> &holders)
{
    // With process 10 unlocked and process 20 locked, only 20 is named; with neither locked, both
    // are.
    const bool anyLocked =
        std::any_of(holders.begin(), holders.end(), [](const DeviceHolder &h) { return h.locked; });
    QStringList names;
    for (const DeviceHolder &h : holders)
        if (h.locked || !anyLocked)
            names.append(h.command.isEmpty()
                             ? QStringLiteral("PID %1").arg(h.pid)
                             : QStringLiteral("%1 (PID %2)").arg(h.command).arg(h.pid));
    return names.join(QStringLiteral(", "));
}

QString presentText(const QStringList &ports)
{
    return ports.join(QStringLiteral(", "));
}

QString presentLine(const OpenFailureFacts &f)
{
    if (f.presentPorts.isEmpty())
        return Texts::tr("Ahora no hay ningún puerto serie presente.");
    return Texts::tr("Puertos serie presentes ahora: %1.").arg(presentText(f.presentPorts));
}

QString presentInEnglish(const OpenFailureFacts &f)
{
    return QStringLiteral("serial ports present now: %1")
        .arg(f.presentPorts.isEmpty() ? QStringLiteral("none") : presentText(f.presentPorts));
}

QString place(const OpenFailureFacts &f)
{
    return PortPlace(f.portName, f.device);
}

} // namespace

QString PortPlace(const QString &portName, const QString &device)
{
    // With both parts empty the result is the empty device text.
    if (portName.isEmpty())
        return device;
    if (device.isEmpty())
        return portName;
    return QStringLiteral("%1 (%2)").arg(portName, device);
}

OpenFailureReason ClassifyOpenFailure(const OpenFailureFacts &f)
{
    // This test has to come first: without a device the remaining facts keep their defaults, and
    // exists = false with no error number would read as Missing.
    if (f.device.isEmpty())
        return OpenFailureReason::NoDevice;
    const int e = f.systemError;
    // The error of the failed step counts even if the device exists by now: a board plugged in
    // again between the open and the gathering is still reported as missing.
    if (e == ENOENT || e == ENOTDIR || e == ENODEV || e == ENXIO ||
        f.error == QSerialPort::DeviceNotFoundError)
        return OpenFailureReason::Missing;
    // A refusal found by the access check is settled here, before Qt's broader PermissionError is
    // read as a port in use.
    if (f.access.permissionDenied || e == EACCES || e == EPERM)
        return OpenFailureReason::PermissionDenied;
    // With an error number outside the groups above, say EIO, the device's absence is not the
    // whole story, so the system's own words are shown instead.
    if (!f.exists)
        return e == 0 ? OpenFailureReason::Missing : OpenFailureReason::Other;
    // Qt says "permission" both for a device that another program opened exclusively and for
    // one whose lock file another program holds; this user may open it, so it is taken.
    if (f.error == QSerialPort::PermissionError || e == EBUSY)
        return OpenFailureReason::InUse;
    // A plain file ends here, since it is not a character device. Where the kind of device was not
    // looked up, terminal stays true and the error codes alone decide.
    if (!f.terminal || e == ENOTTY || e == EISDIR ||
        f.error == QSerialPort::UnsupportedOperationError)
        return OpenFailureReason::NotSerial;
    return OpenFailureReason::Other;
}

QString OpenFailureAdvice(const OpenFailureFacts &f)
{
    QStringList lines;
    switch (ClassifyOpenFailure(f)) {
    case OpenFailureReason::NoDevice:
        // Zero and negative numbers both mean that no port was picked, so this goes before the
        // texts that name the port.
        if (f.portNumber < 1) {
            lines << Texts::tr("No se ha elegido ningún puerto.")
                  << Texts::tr("Elija en la lista el puerto de la placa.");
        } else if (f.portsListed) {
            lines << Texts::tr("La lista de puertos no tiene ningún dispositivo para %1.")
                         .arg(f.portName)
                  << Texts::tr("Elija un puerto de la lista, o añada a la lista el de la placa.");
        } else {
            // The count is an int, so it needs its own arg() call after the name: the first call
            // fills %1, the second %2.
            lines << Texts::tr("%1 no corresponde a ningún dispositivo (puertos serie encontrados: "
                               "%2).")
                         .arg(f.portName)
                         .arg(f.detectedPorts)
                  << Texts::tr("¿Está conectada la placa? Conéctela y vuelva a intentarlo.")
                  << presentLine(f);
        }
        break;
    case OpenFailureReason::Missing:
        lines << Texts::tr("%1 no existe.").arg(place(f))
              << Texts::tr("¿Está conectada la placa? Conéctela y vuelva a intentarlo.")
              << presentLine(f);
        break;
    case OpenFailureReason::PermissionDenied: {
        lines << Texts::tr("Su usuario no tiene permiso para abrir %1.").arg(place(f));
        // The remedy is empty when the open was refused with EACCES or EPERM but the access check
        // itself found no refusal, or when too little is known of the device's group. The general
        // advice then takes its place.
        const QString remedy = PermissionRemedy(f.access);
        lines << (remedy.isEmpty() ? Texts::tr("Pida acceso al dispositivo a quien administra este "
                                               "equipo.")
                                   : remedy);
        break;
    }
    case OpenFailureReason::InUse:
        // The list can be empty although the port is taken, because another user's open files may
        // be hidden; the sentence then names no program.
        lines << (f.holders.empty() ? Texts::tr("%1 está en uso por otro programa.").arg(place(f))
                                    : Texts::tr("%1 está en uso por otro programa: %2.")
                                          .arg(place(f), holdersText(f.holders)))
              << Texts::tr(
                     "Cierre ese programa, o desconéctelo de la placa, y vuelva a intentarlo.");
        break;
    case OpenFailureReason::NotSerial:
        lines << Texts::tr("%1 no es un puerto serie.").arg(place(f))
              << Texts::tr("Elija el puerto de la placa.") << presentLine(f);
        break;
    case OpenFailureReason::Other:
        // The template puts its own full stop after the reason, hence the trimming.
        lines
            << Texts::tr("No se puede abrir %1: %2.").arg(place(f), withoutFullStop(f.systemReason))
            << Texts::tr("Compruebe la placa y su cable, y vuelva a intentarlo.");
        break;
    }
    return lines.join(QLatin1Char('\n'));
}

QString OpenFailureLine(const OpenFailureFacts &f)
{
    // The place is filled in here and the result is only joined to other texts, not used as a
    // pattern again, so a percent sign in a device's path cannot be taken for a placeholder by a
    // later arg().
    const QString cannot = QStringLiteral("cannot open %1: ").arg(place(f));
    switch (ClassifyOpenFailure(f)) {
    case OpenFailureReason::NoDevice:
        if (f.portNumber < 1)
            return cannot + QStringLiteral("no port was picked; pick the board's port");
        // The list's text may be empty, as GatherOpenFailureFacts does not fill it in; the
        // sentence then gives the entry's number alone.
        if (f.portsListed)
            return cannot +
                   (f.portList.isEmpty()
                        ? QStringLiteral("the port list has no entry %1").arg(f.portNumber)
                        : QStringLiteral("the port list \"%1\" has no entry %2")
                              .arg(f.portList)
                              .arg(f.portNumber)) +
                   QStringLiteral("; pick a port of the list, or add the board's device to it");
        // The device names go in last, so that a percent sign in one of them is not searched for
        // placeholders by a further arg().
        return cannot +
               QStringLiteral("no device stands for it (serial ports found: %1); is the board "
                              "plugged in? %2")
                   .arg(f.detectedPorts)
                   .arg(presentInEnglish(f));
    case OpenFailureReason::Missing:
        return cannot + QStringLiteral("the device does not exist; is the board plugged in? %1")
                            .arg(presentInEnglish(f));
    case OpenFailureReason::PermissionDenied: {
        // As in the window's text, an empty remedy is replaced by general advice, so the line does
        // not end in a bare semicolon.
        const QString remedy = PermissionRemedyInEnglish(f.access);
        return cannot + QStringLiteral("permission denied; %1")
                            .arg(remedy.isEmpty() ? QStringLiteral("ask whoever administers this "
                                                                   "computer for access")
                                                  : remedy);
    }
    case OpenFailureReason::InUse:
        return cannot +
               (f.holders.empty() ? QStringLiteral("it is in use by another program")
                                  : QStringLiteral("it is in use by another program: %1")
                                        .arg(holdersText(f.holders))) +
               QStringLiteral("; close that program, or disconnect it from the board, and try "
                              "again");
    case OpenFailureReason::NotSerial:
        return cannot + QStringLiteral("it is not a serial port; pick the board's port (%1)")
                            .arg(presentInEnglish(f));
    case OpenFailureReason::Other:
        // The remaining reason leaves the switch for the return below, which gives the function a
        // result on every path.
        break;
    }
    return cannot + withoutFullStop(f.systemReason) +
           QStringLiteral("; check the board and its cable, and try again");
}

} // namespace platform
