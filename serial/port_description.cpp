/*
 * Looks up serial devices by path and turns what Qt and the system tell of them into text: a
 * description of a few lines, and a remedy when the user may not open the device. DescribePorts
 * runs the whole way, from the port numbers' devices through GatherPortFacts to one DescribePort
 * text each. Group, owner and permission bits are looked up only after a refused permission, and
 * the remedies stay empty without one. The Spanish and English remedies take the same branches, so
 * a change to one belongs in the other too.
 */
#include "serial/port_description.h"

#include "serial/board_adapters.h"
#include "serial/port_names.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#endif

namespace platform
{

QString DescribePort(const PortFacts &f)
{
    if (f.path.isEmpty())
        return QCoreApplication::translate("platform::PortDescription", "Ningún dispositivo");
    QStringList lines{f.path};
    // For an absent device factsOf fills in nothing beyond the path, so there is nothing more to
    // describe.
    if (!f.exists) {
        lines.append(QCoreApplication::translate("platform::PortDescription", "No existe"));
        return lines.join(QLatin1Char('\n'));
    }
    QStringList what;
    // A manufacturer equal to the product after trimming is shown once, not twice.
    for (const QString &field : {f.product, f.manufacturer})
        if (!field.trimmed().isEmpty() && !what.contains(field.trimmed()))
            what.append(field.trimmed());
    if (!what.isEmpty())
        lines.append(what.join(QStringLiteral(" — ")));
    QStringList ids;
    // Each number is padded to four hexadecimal digits, as such ids are usually written: 0x0403
    // and 0x6001 give "USB 0403:6001".
    if (f.vendorId && f.productId)
        ids.append(QStringLiteral("USB %1:%2")
                       .arg(*f.vendorId, 4, 16, QLatin1Char('0'))
                       .arg(*f.productId, 4, 16, QLatin1Char('0')));
    if (!f.serialNumber.trimmed().isEmpty())
        ids.append(QCoreApplication::translate("platform::PortDescription", "n.º de serie %1")
                       .arg(f.serialNumber.trimmed()));
    if (!ids.isEmpty())
        lines.append(ids.join(QStringLiteral(", ")));
    if (!f.accessible) {
        lines.append(
            QCoreApplication::translate("platform::PortDescription", "No se puede abrir: %1")
                .arg(f.refusal));
        // Empty when the refusal has another cause than permissions; the system's reason then
        // stands alone.
        const QString remedy = PermissionRemedy(f);
        if (!remedy.isEmpty())
            lines.append(remedy);
    }
    return lines.join(QLatin1Char('\n'));
}

namespace
{

// Joining the device's group helps only when that group may read and write it; and the
// superuser's group is never one to join, as it opens far more than a serial port.
bool groupToJoin(const PortFacts &f)
{
    // A device shown as "crw-rw----" with an ordinary group passes; with "crw--w----" the group
    // could write but not read, so joining it would not help.
    return !f.group.isEmpty() && !f.groupIsSuperuser && f.groupMayReadWrite;
}

// Permissions and owners are known: someone with the rights must change them.
bool permissionsToChange(const PortFacts &f)
{
    // The texts are empty when the device's group could not be looked up; no claim about its
    // permissions is made then.
    return !groupToJoin(f) && !f.permissions.isEmpty() && !f.owner.isEmpty() && !f.group.isEmpty();
}

} // namespace

QString PermissionRemedy(const PortFacts &f)
{
    if (!f.permissionDenied)
        return {};
    QStringList lines;
    // This advice does not depend on the group, so it can stand before either of the remedies
    // below.
    if (IsUsualBoardAdapter(f.vendorId, f.productId))
        lines << QCoreApplication::translate(
            "platform::PortDescription",
            "Si instaló el paquete meters con la placa conectada, desconéctela y vuelva a "
            "conectarla una vez: el paquete deja abrirla a quien usa este equipo.");
    // When both the user and the session are in the group already, neither line is added:
    // membership is not what is lacking.
    if (groupToJoin(f)) {
        if (f.userInGroup && !f.sessionInGroup)
            lines << QCoreApplication::translate(
                         "platform::PortDescription",
                         "Su usuario ya es del grupo %1: cierre la sesión y vuelva a entrar.")
                         .arg(f.group);
        else if (!f.userInGroup)
            lines << QCoreApplication::translate(
                         "platform::PortDescription",
                         "Añada su usuario al grupo %1 (sudo usermod -aG %1 $USER) y vuelva a "
                         "iniciar la sesión.")
                         .arg(f.group);
    } else if (permissionsToChange(f)) {
        lines << QCoreApplication::translate(
                     "platform::PortDescription",
                     "Los permisos del dispositivo (%1, propietario %2, grupo %3) no dejan "
                     "ningún grupo al que unirse.")
                     .arg(f.permissions, f.owner, f.group)
              << QCoreApplication::translate(
                     "platform::PortDescription",
                     "Quien administra este equipo debe cambiarlos, por ejemplo con una regla de "
                     "udev.");
    }
    return lines.join(QLatin1Char('\n'));
}

QString PermissionRemedyInEnglish(const PortFacts &f)
{
    if (!f.permissionDenied)
        return {};
    QStringList parts;
    if (IsUsualBoardAdapter(f.vendorId, f.productId))
        parts << QStringLiteral("if the meters package was installed while the board was "
                                "plugged in, unplug it and plug it in again once: the package "
                                "lets the user at the desk open it");
    // Same choice as in the Spanish text: log in again if the user is listed but the session is
    // not, join the group if the user is not listed.
    if (groupToJoin(f)) {
        if (f.userInGroup && !f.sessionInGroup)
            parts << QStringLiteral("you are in group %1 already, but this login session is not: "
                                    "log out and in again")
                         .arg(f.group);
        else if (!f.userInGroup)
            parts << QStringLiteral("the device belongs to group %1: join it with 'sudo usermod "
                                    "-aG %1 $USER', then log out and in again")
                         .arg(f.group);
    } else if (permissionsToChange(f)) {
        parts << QStringLiteral("the device's permissions (%1, owner %2, group %3) leave no group "
                                "to join: whoever administers this computer must change them, "
                                "for instance with a udev rule")
                     .arg(f.permissions, f.owner, f.group);
    }
    // OpenFailureLine puts the result inside a single line, so the parts are joined by semicolons
    // instead of line breaks.
    return parts.join(QStringLiteral("; "));
}

namespace
{

#ifdef Q_OS_UNIX
// The kind and permission bits as ls shows them: "crw-rw----".
QString permissionsText(mode_t mode)
{
    // Kinds other than character device, block device and folder, such as a pipe, are shown with
    // the dash of a plain file.
    QString text = S_ISCHR(mode)   ? QStringLiteral("c")
                   : S_ISBLK(mode) ? QStringLiteral("b")
                   : S_ISDIR(mode) ? QStringLiteral("d")
                                   : QStringLiteral("-");
    // The order must match the letters below, position by position: mode 0620 sets entries 0, 1
    // and 4, which gives "rw--w----" after the kind.
    const mode_t bits[] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP,
                           S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
    const char letters[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        text += QLatin1Char(mode & bits[i] ? letters[i] : '-');
    return text;
}

// Owner group of the device, whether the user is listed in it and whether this session has it.
void addGroupFacts(const QByteArray &device, PortFacts &f)
{
    struct stat st {
    };
    // The device may have gone since the access check; the facts then keep their defaults.
    if (::stat(device.constData(), &st) != 0)
        return;
    const group *g = ::getgrgid(st.st_gid);
    // Without a group name the permissions and owner stay empty as well, so neither group remedy
    // is offered.
    if (!g)
        return;
    // The name is copied at once, because the library may reuse the entry's storage on a later
    // lookup.
    f.group = QString::fromLocal8Bit(g->gr_name);
    const gid_t deviceGroup = st.st_gid;
    f.groupIsSuperuser = deviceGroup == 0;
    // Both bits are required: mode 0640 leaves only the read bit after masking, and the comparison
    // fails.
    f.groupMayReadWrite = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    f.permissions = permissionsText(st.st_mode);
    // An owner without an account entry is given by number, so the text is not left empty and
    // permissionsToChange can still count the owner as known.
    if (const passwd *owner = ::getpwuid(st.st_uid))
        f.owner = QString::fromLocal8Bit(owner->pw_name);
    else
        f.owner = QString::number(st.st_uid);

    // The first call asks for the number of groups. The extra entry keeps the size above zero,
    // since a size of zero would merely ask for the number again; a failed second call gives -1
    // and the loop does not run.
    std::vector<gid_t> session(std::max(::getgroups(0, nullptr), 0) + 1);
    const int n = ::getgroups(int(session.size()), session.data());
    for (int i = 0; i < n; ++i)
        f.sessionInGroup = f.sessionInGroup || session[i] == deviceGroup;
    // The system need not include the effective group in the list above, so it is compared
    // separately.
    f.sessionInGroup = f.sessionInGroup || ::getegid() == deviceGroup;

    // This reads the group database instead of the session, so it also sees a membership added
    // after login. The difference between the two tells "log in again" from "join the group".
    if (const passwd *pw = ::getpwuid(::geteuid())) {
        int count = 64;
        std::vector<gid_t> listed(count);
        // When the room is too small the call fails and sets the count to the number needed: a
        // user in 70 groups gets a list of 70 and a second call.
        if (::getgrouplist(pw->pw_name, pw->pw_gid, listed.data(), &count) < 0) {
            listed.resize(count);
            ::getgrouplist(pw->pw_name, pw->pw_gid, listed.data(), &count);
        }
        // Both bounds are needed, as the count may exceed the list if the groups grew between the
        // calls.
        for (int i = 0; i < count && i < int(listed.size()); ++i)
            f.userInGroup = f.userInGroup || listed[i] == deviceGroup;
    }
}
#endif

PortFacts factsOf(const QString &path, const QList<QSerialPortInfo> &known)
{
    PortFacts f;
    f.path = path;
    if (path.isEmpty())
        return f;
    // Links are followed, so that a link to /dev/ttyACM0 matches the location Qt reports below;
    // the description still shows the path as given. The result is empty when the device does not
    // exist.
    const QString device = QFileInfo(path).canonicalFilePath();
    f.exists = !device.isEmpty();
    if (!f.exists)
        return f;
    // A device Qt does not list, as a pseudo-terminal may be, keeps empty names and no USB
    // numbers.
    for (const QSerialPortInfo &info : known) {
        if (info.systemLocation() != device)
            continue;
        f.product = info.description();
        f.manufacturer = info.manufacturer();
        f.serialNumber = info.serialNumber();
        // The numbers are set as a pair or not at all, so an unknown one is not mistaken for zero.
        if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
            f.vendorId = info.vendorIdentifier();
            f.productId = info.productIdentifier();
        }
    }
#ifdef Q_OS_UNIX
    const QByteArray local = QFile::encodeName(device);
    if (::access(local.constData(), R_OK | W_OK) != 0) {
        // The error number is saved before the calls that follow can change it.
        const int code = errno;
        f.accessible = false;
        f.refusal = QString::fromLocal8Bit(std::strerror(code));
        f.permissionDenied = code == EACCES || code == EPERM;
        if (f.permissionDenied)
            addGroupFacts(local, f);
    }
#endif
    return f;
}

} // namespace

QList<PortFacts> GatherPortFacts(const QStringList &paths)
{
    QList<QSerialPortInfo> known;
    // The system's ports are listed once for all paths, and not at all when every path is empty.
    for (const QString &p : paths)
        if (!p.isEmpty()) {
            known = QSerialPortInfo::availablePorts();
            break;
        }
    QList<PortFacts> facts;
    // Empty and absent paths get an entry too, so facts and paths keep the same order and length;
    // a caller with one path can take the first entry.
    for (const QString &p : paths)
        facts.append(factsOf(p, known));
    return facts;
}

QStringList DescribePorts(int lastPort)
{
    QStringList paths;
    for (const QByteArray &device : PortDevices(lastPort))
        paths.append(QFile::decodeName(device));
    QStringList texts;
    // A port without a device keeps its place with the text for no device, so the texts line up
    // with the devices PortDevices returned.
    for (const PortFacts &f : GatherPortFacts(paths))
        texts.append(DescribePort(f));
    return texts;
}

} // namespace platform
