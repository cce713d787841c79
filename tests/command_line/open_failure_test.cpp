/*
 * Feeds hand-built facts about a serial port that failed to open to the code that explains the
 * failure, so no device is touched. board() gives a set of facts that a case alters with a lambda
 * or with helpers such as refused() and lockHeld(), which may be combined. One test body then
 * checks three answers drawn from the same facts: the reason, the Spanish advice for the window
 * and the English line for standard error. A last test checks how a port and its device are named.
 */
#include "serial/open_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace
{

using platform::OpenFailureFacts;
using platform::OpenFailureReason;

// An Arduino on COM1 whose open failed; each case changes what the failure and the system said.
OpenFailureFacts board(const std::function<void(OpenFailureFacts &)> &change = {})
{
    // The starting point is a device that exists and is a terminal, so a case states just what
    // differs. The error fields, access and holders are left at the defaults of OpenFailureFacts.
    OpenFailureFacts f;
    f.portName = QStringLiteral("COM1");
    f.portNumber = 1;
    f.device = QStringLiteral("/dev/ttyACM0");
    f.exists = true;
    f.terminal = true;
    f.detectedPorts = 2;
    f.presentPorts = {QStringLiteral("COM1 (/dev/ttyACM0)"), QStringLiteral("COM2 (/dev/ttyS0)")};
    // The default {} makes an empty std::function, and calling one throws, so it is tested first.
    if (change)
        change(f);
    return f;
}

// The account and the login session are told apart because a group joined now does not reach a
// session already open. With neither in the group the advice is to join it; with the account
// alone, to log out and in again; with both, the group is not the obstacle and the advice is to
// ask the administrator.
void refused(OpenFailureFacts &f, bool userInGroup, bool sessionInGroup)
{
    f.error = QSerialPort::PermissionError;
    f.systemError = EACCES;
    f.systemReason = QStringLiteral("Permission denied");
    f.access.accessible = false;
    f.access.permissionDenied = true;
    f.access.refusal = QStringLiteral("Permission denied");
    f.access.group = QStringLiteral("dialout");
    f.access.userInGroup = userInGroup;
    f.access.sessionInGroup = sessionInGroup;
    f.access.groupMayReadWrite = true;
    f.access.owner = QStringLiteral("root");
    f.access.permissions = QStringLiteral("crw-rw----");
}

// A device only root may open: its group is root's, which is never one to join.
void onlyRoot(OpenFailureFacts &f)
{
    // refused() comes first because it fills in dialout and crw-rw----, which the lines after it
    // replace; the other way round the device would look open to a group.
    refused(f, false, false);
    f.access.group = QStringLiteral("root");
    // Both this flag and the next speak against joining: the group is root's, and crw------- gives
    // a group nothing anyway.
    f.access.groupIsSuperuser = true;
    f.access.groupMayReadWrite = false;
    f.access.permissions = QStringLiteral("crw-------");
}

// An Arduino Uno, one of the boards the package's rule lets the user at the desk open.
void usualBoard(OpenFailureFacts &f)
{
    // The pair 2341:0043 is one the udev rule test requires by name. These two fields are not
    // touched by refused(), so the two helpers can be combined in either order.
    f.access.vendorId = 0x2341;
    f.access.productId = 0x0043;
}

// Qt's refusal when another program holds the device's lock file: not the system's words, so
// no error number with it.
void lockHeld(OpenFailureFacts &f)
{
    // The error is the same PermissionError as in refused(). What tells the two apart is the
    // system error of 0 and the access facts, which are left alone here so that a refusal set
    // before survives.
    f.error = QSerialPort::PermissionError;
    f.systemError = 0;
    f.systemReason = QStringLiteral("Permission error while locking the device");
}

// One failed opening and the three answers expected for it. The advice may hold several lines,
// split by line breaks, while the text for standard error is a single one.
struct Case {
    const char *name;
    OpenFailureFacts facts;
    OpenFailureReason reason;
    QString advice; // the window's lines under its box text
    QString line;   // standard error, after "<program>: "
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class OpenFailure : public testing::TestWithParam<Case>
{
};

TEST_P(OpenFailure, SaysWhyAndWhatToDo)
{
    const Case &c = GetParam();
    // Expectations, not assertions, so one run shows whether the reason, the Spanish text or the
    // English line went wrong, or more than one of them.
    EXPECT_EQ(platform::ClassifyOpenFailure(c.facts), c.reason);
    EXPECT_EQ(platform::OpenFailureAdvice(c.facts).toStdString(), c.advice.toStdString());
    EXPECT_EQ(platform::OpenFailureLine(c.facts).toStdString(), c.line.toStdString());
}

const QString PluggedIn =
    QStringLiteral("¿Está conectada la placa? Conéctela y vuelva a intentarlo.");
// Must name the ports that board() puts in presentPorts, in the same order; cases that change
// presentPorts write their own sentence.
const QString Present =
    QStringLiteral("Puertos serie presentes ahora: COM1 (/dev/ttyACM0), COM2 (/dev/ttyS0).");
const QString PresentInEnglish =
    QStringLiteral("serial ports present now: COM1 (/dev/ttyACM0), COM2 (/dev/ttyS0)");
const QString CloseIt =
    QStringLiteral("Cierre ese programa, o desconéctelo de la placa, y vuelva a intentarlo.");
// Begins with a semicolon because it continues the line, whereas CloseIt starts a line of its own
// in the window.
const QString CloseItInEnglish =
    QStringLiteral("; close that program, or disconnect it from the board, and try again");

// Taken together the cases fix an order between causes: a refusal by the permissions comes before
// a lock, and a device that is no terminal is NotSerial with either of the Qt errors tried. The
// lambda at the end turns the case names into test names, so they must be unique and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Ports, OpenFailure,
    testing::Values(
        Case{"NoPortPicked", board([](auto &f) {
                 // Port number 0 means that nothing was chosen. The facts still hold two present
                 // ports, but neither text lists them.
                 f.portName = QStringLiteral("COM0");
                 f.portNumber = 0;
                 f.device.clear();
             }),
             OpenFailureReason::NoDevice,
             QStringLiteral("No se ha elegido ningún puerto.\n"
                            "Elija en la lista el puerto de la placa."),
             QStringLiteral("cannot open COM0: no port was picked; pick the board's port")},
        Case{"FewerPortsPresent", board([](auto &f) {
                 // Two ports were found, so number 3 has no device. The count in the text matches
                 // detectedPorts, the names match presentPorts.
                 f.portName = QStringLiteral("COM3");
                 f.portNumber = 3;
                 f.device.clear();
             }),
             OpenFailureReason::NoDevice,
             QStringLiteral("COM3 no corresponde a ningún dispositivo (puertos serie "
                            "encontrados: 2).\n") +
                 PluggedIn + '\n' + Present,
             QStringLiteral("cannot open COM3: no device stands for it (serial ports found: 2); "
                            "is the board plugged in? ") +
                 PresentInEnglish},
        Case{"ListWithoutTheEntry", board([](auto &f) {
                 // portsListed brings other words: COM2 needs entry 2 of portList, and
                 // "/dev/pts/4" is a single entry. The question whether the board is plugged in is
                 // left out here, and so are the ports present.
                 f.portName = QStringLiteral("COM2");
                 f.portNumber = 2;
                 f.device.clear();
                 f.portsListed = true;
                 f.portList = QStringLiteral("/dev/pts/4");
             }),
             OpenFailureReason::NoDevice,
             QStringLiteral("La lista de puertos no tiene ningún dispositivo para COM2.\n"
                            "Elija un puerto de la lista, o añada a la lista el de la placa."),
             QStringLiteral("cannot open COM2: the port list \"/dev/pts/4\" has no entry 2; pick "
                            "a port of the list, or add the board's device to it")},
        Case{"Unplugged", board([](auto &f) {
                 // ttyACM0 is gone from the ports present as well, as happens when a board is
                 // pulled out, so the text names what is left.
                 f.exists = false;
                 f.error = QSerialPort::DeviceNotFoundError;
                 f.systemError = ENOENT;
                 f.presentPorts = {QStringLiteral("COM1 (/dev/ttyS0)")};
             }),
             OpenFailureReason::Missing,
             QStringLiteral("COM1 (/dev/ttyACM0) no existe.\n") + PluggedIn +
                 QStringLiteral("\nPuertos serie presentes ahora: COM1 (/dev/ttyS0)."),
             QStringLiteral("cannot open COM1 (/dev/ttyACM0): the device does not exist; is the "
                            "board plugged in? serial ports present now: COM1 (/dev/ttyS0)")},
        Case{"DanglingLinkNoPortsAtAll", board([](auto &f) {
                 // With no port name the device path alone stands for the port, the same form
                 // PortPlace gives. An empty presentPorts still gets words of its own, "none" in
                 // English, and not an empty list.
                 f.portName.clear();
                 f.device = QStringLiteral("/tmp/board");
                 f.exists = false;
                 // The Qt error is not set here, so the reason Missing cannot depend on
                 // DeviceNotFoundError.
                 f.systemError = ENOENT;
                 f.presentPorts.clear();
             }),
             OpenFailureReason::Missing,
             QStringLiteral("/tmp/board no existe.\n") + PluggedIn +
                 QStringLiteral("\nAhora no hay ningún puerto serie presente."),
             QStringLiteral("cannot open /tmp/board: the device does not exist; is the board "
                            "plugged in? serial ports present now: none")},
        Case{"NotInTheGroup", board([](auto &f) { refused(f, false, false); }),
             OpenFailureReason::PermissionDenied,
             QStringLiteral("Su usuario no tiene permiso para abrir COM1 (/dev/ttyACM0).\n"
                            "Añada su usuario al grupo dialout (sudo usermod -aG dialout $USER) "
                            "y vuelva a iniciar la sesión."),
             QStringLiteral("cannot open COM1 (/dev/ttyACM0): permission denied; the device "
                            "belongs to group dialout: join it with 'sudo usermod -aG dialout "
                            "$USER', then log out and in again")},
        Case{"JoinedButNotLoggedInAgain", board([](auto &f) { refused(f, true, false); }),
             OpenFailureReason::PermissionDenied,
             QStringLiteral("Su usuario no tiene permiso para abrir COM1 (/dev/ttyACM0).\n"
                            "Su usuario ya es del grupo dialout: cierre la sesión y vuelva a "
                            "entrar."),
             QStringLiteral("cannot open COM1 (/dev/ttyACM0): permission denied; you are in "
                            "group dialout already, but this login session is not: log out and "
                            "in again")},
        Case{"OnlyRootMayOpen", board(onlyRoot), OpenFailureReason::PermissionDenied,
             QStringLiteral("Su usuario no tiene permiso para abrir COM1 (/dev/ttyACM0).\n"
                            "Los permisos del dispositivo (crw-------, propietario root, grupo "
                            "root) no dejan ningún grupo al que unirse.\n"
                            "Quien administra este equipo debe cambiarlos, por ejemplo con una "
                            "regla de udev."),
             QStringLiteral("cannot open COM1 (/dev/ttyACM0): permission denied; the device's "
                            "permissions (crw-------, owner root, group root) leave no group to "
                            "join: whoever administers this computer must change them, for "
                            "instance with a udev rule")},
        Case{"UsualBoardNotInTheGroup", board([](auto &f) {
                 // Both remedies apply, and their order is part of the expectation: plugging the
                 // board in again comes before joining the group.
                 refused(f, false, false);
                 usualBoard(f);
             }),
             OpenFailureReason::PermissionDenied,
             QStringLiteral("Su usuario no tiene permiso para abrir COM1 (/dev/ttyACM0).\n"
                            "Si instaló el paquete meters con la placa conectada, desconéctela y "
                            "vuelva a conectarla una vez: el paquete deja abrirla a quien usa "
                            "este equipo.\n"
                            "Añada su usuario al grupo dialout (sudo usermod -aG dialout $USER) "
                            "y vuelva a iniciar la sesión."),
             QStringLiteral("cannot open COM1 (/dev/ttyACM0): permission denied; if the meters "
                            "package was installed while the board was plugged in, unplug it and "
                            "plug it in again once: the package lets the user at the desk open "
                            "it; the device belongs to group dialout: join it with 'sudo usermod "
                            "-aG dialout $USER', then log out and in again")},
        // Refused while in the group (an access list, a device only its owner may open).
        Case{"RefusedInTheGroup", board([](auto &f) { refused(f, true, true); }),
             OpenFailureReason::PermissionDenied,
             QStringLiteral("Su usuario no tiene permiso para abrir COM1 (/dev/ttyACM0).\n"
                            "Pida acceso al dispositivo a quien administra este equipo."),
             QStringLiteral("cannot open COM1 (/dev/ttyACM0): permission denied; ask whoever "
                            "administers this computer for access")},
        // Refused and locked by another program too: joining the group comes first.
        Case{"RefusedAndLocked", board([](auto &f) {
                 // lockHeld() comes second and replaces EACCES with 0 and the system's words with
                 // Qt's. The refusal kept in access still decides the reason: PermissionDenied,
                 // not InUse.
                 refused(f, false, false);
                 lockHeld(f);
             }),
             OpenFailureReason::PermissionDenied,
             QStringLiteral("Su usuario no tiene permiso para abrir COM1 (/dev/ttyACM0).\n"
                            "Añada su usuario al grupo dialout (sudo usermod -aG dialout $USER) "
                            "y vuelva a iniciar la sesión."),
             QStringLiteral("cannot open COM1 (/dev/ttyACM0): permission denied; the device "
                            "belongs to group dialout: join it with 'sudo usermod -aG dialout "
                            "$USER', then log out and in again")},
        Case{"LockedByTheOtherMeter", board([](auto &f) {
                 lockHeld(f);
                 // A holder is given by its PID, its program name and whether it owns the lock.
                 f.holders = {{4242, QStringLiteral("quadmeter"), true}};
             }),
             OpenFailureReason::InUse,
             QStringLiteral("COM1 (/dev/ttyACM0) está en uso por otro programa: quadmeter (PID "
                            "4242).\n") +
                 CloseIt,
             QStringLiteral("cannot open COM1 (/dev/ttyACM0): it is in use by another program: "
                            "quadmeter (PID 4242)") +
                 CloseItInEnglish},
        // A simulated board keeps its own end open: the lock's owner is the one in the way.
        Case{"LockOwnerNamedAmongOtherHolders", board([](auto &f) {
                 lockHeld(f);
                 // The flag picks the one to name: boardsim has the device open without the lock
                 // and is left out, while meterlog owns the lock and appears.
                 f.holders = {{100, QStringLiteral("boardsim"), false},
                              {200, QStringLiteral("meterlog"), true}};
             }),
             OpenFailureReason::InUse,
             QStringLiteral("COM1 (/dev/ttyACM0) está en uso por otro programa: meterlog (PID "
                            "200).\n") +
                 CloseIt,
             QStringLiteral("cannot open COM1 (/dev/ttyACM0): it is in use by another program: "
                            "meterlog (PID 200)") +
                 CloseItInEnglish},
        // Opened exclusively without a lock file: every program that has it may be the one.
        Case{"BusyWithoutLock", board([](auto &f) {
                 // PermissionError again, but with EBUSY and no refusal in access it means InUse.
                 // Neither holder has the lock flag, so both are listed, and the one without a
                 // name appears as its PID alone.
                 f.error = QSerialPort::PermissionError;
                 f.systemError = EBUSY;
                 f.systemReason = QStringLiteral("Device or resource busy");
                 f.holders = {{300, QStringLiteral("screen"), false}, {301, {}, false}};
             }),
             OpenFailureReason::InUse,
             QStringLiteral("COM1 (/dev/ttyACM0) está en uso por otro programa: screen (PID "
                            "300), PID 301.\n") +
                 CloseIt,
             QStringLiteral("cannot open COM1 (/dev/ttyACM0): it is in use by another program: "
                            "screen (PID 300), PID 301") +
                 CloseItInEnglish},
        Case{"HolderNotToldToThisUser", board(lockHeld), OpenFailureReason::InUse,
             QStringLiteral("COM1 (/dev/ttyACM0) está en uso por otro programa.\n") + CloseIt,
             QStringLiteral("cannot open COM1 (/dev/ttyACM0): it is in use by another program") +
                 CloseItInEnglish},
        Case{"NotATerminal", board([](auto &f) {
                 // The device exists but is no terminal, so the advice is to pick another port and
                 // not to check the cable.
                 f.device = QStringLiteral("/dev/null");
                 f.terminal = false;
                 f.error = QSerialPort::UnsupportedOperationError;
                 f.systemError = ENOTTY;
                 f.systemReason = QStringLiteral("Inappropriate ioctl for device");
             }),
             OpenFailureReason::NotSerial,
             QStringLiteral("COM1 (/dev/null) no es un puerto serie.\n"
                            "Elija el puerto de la placa.\n") +
                 Present,
             QStringLiteral("cannot open COM1 (/dev/null): it is not a serial port; pick the "
                            "board's port (") +
                 PresentInEnglish + ')'},
        Case{"Directory", board([](auto &f) {
                 // The Qt error and the system error both differ from the case above, yet the
                 // reason is the same: what the two share is that terminal is false.
                 f.device = QStringLiteral("/tmp");
                 f.terminal = false;
                 f.error = QSerialPort::UnknownError;
                 f.systemError = EISDIR;
                 f.systemReason = QStringLiteral("Is a directory");
             }),
             OpenFailureReason::NotSerial,
             QStringLiteral("COM1 (/tmp) no es un puerto serie.\nElija el puerto de la placa.\n") +
                 Present,
             QStringLiteral("cannot open COM1 (/tmp): it is not a serial port; pick the board's "
                            "port (") +
                 PresentInEnglish + ')'},
        Case{"SystemReasonOtherwise", board([](auto &f) {
                 // A terminal that exists, with no refusal and no lock, leaves the system's own
                 // words to be passed on. They end in a full stop here: the Spanish text must not
                 // double it, and the English line must drop it before its semicolon.
                 f.error = QSerialPort::ResourceError;
                 f.systemError = EIO;
                 f.systemReason = QStringLiteral("Input/output error.");
             }),
             OpenFailureReason::Other,
             QStringLiteral("No se puede abrir COM1 (/dev/ttyACM0): Input/output error.\n"
                            "Compruebe la placa y su cable, y vuelva a intentarlo."),
             QStringLiteral("cannot open COM1 (/dev/ttyACM0): Input/output error; check the "
                            "board and its cable, and try again")},
        Case{"NameTooLong", board([](auto &f) {
                 // exists is false here too, yet the reason is not Missing: the system error is
                 // ENAMETOOLONG, where the Missing cases have ENOENT. These words come without a
                 // full stop, and the Spanish sentence still has to end in one.
                 f.exists = false;
                 f.systemError = ENAMETOOLONG;
                 f.systemReason = QStringLiteral("File name too long");
             }),
             OpenFailureReason::Other,
             QStringLiteral("No se puede abrir COM1 (/dev/ttyACM0): File name too long.\n"
                            "Compruebe la placa y su cable, y vuelva a intentarlo."),
             QStringLiteral("cannot open COM1 (/dev/ttyACM0): File name too long; check the "
                            "board and its cable, and try again")}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(OpenFailurePlace, NamesThePortAndItsDevice)
{
    // Both parts together give "port (device)"; when one is empty the other stands alone, with no
    // empty brackets.
    EXPECT_EQ(platform::PortPlace("COM1", "/dev/ttyS0"), "COM1 (/dev/ttyS0)");
    EXPECT_EQ(platform::PortPlace("COM4", ""), "COM4");
    EXPECT_EQ(platform::PortPlace("", "/dev/pts/3"), "/dev/pts/3");
}

} // namespace
