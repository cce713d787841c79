/*
 * Checks the complete text that DescribePort returns for a port, line by line. Small builders fill
 * PortFacts by hand, then wrap or adjust one another to add a refusal or change a group. Each
 * result is paired with its full expected text in a Case, and one parameterized test compares the
 * two. The text is Spanish, except for the system's own reason for the refusal, which is passed
 * through as given.
 */
#include "serial/port_description.h"

#include <gtest/gtest.h>

using platform::DescribePort;
using platform::PortFacts;

namespace
{

// Sets nothing about access, so the defaults of PortFacts have to stand for a port that opens:
// UsbBoardOpenable expects no refusal line.
PortFacts arduino()
{
    PortFacts f;
    f.path = QStringLiteral("/dev/ttyACM0");
    f.exists = true;
    f.product = QStringLiteral("Arduino Uno");
    f.manufacturer = QStringLiteral("Arduino (www.arduino.cc)");
    f.serialNumber = QStringLiteral("8573531323335151E0B1");
    f.vendorId = 0x2341;
    // Small enough to need padding: the expected line shows 2341:0043, with four hex digits on
    // each side.
    f.productId = 0x0043;
    return f;
}

// A USB serial adapter the package's rule does not cover.
PortFacts plainPort()
{
    PortFacts f;
    f.path = QStringLiteral("/dev/ttyUSB0");
    f.exists = true;
    f.vendorId = 0x067b;
    f.productId = 0x2303;
    return f;
}

// Works on its own copy, so the identity fields of the given port survive and only the access
// fields change. The two flags pick the expected advice: false, false asks the user to join the
// group; true, false asks for a new login; true, true leaves just the reason.
PortFacts refused(PortFacts f, bool userInGroup, bool sessionInGroup)
{
    f.accessible = false;
    f.permissionDenied = true;
    f.refusal = QStringLiteral("Permission denied");
    f.group = QStringLiteral("dialout");
    f.userInGroup = userInGroup;
    f.sessionInGroup = sessionInGroup;
    f.groupMayReadWrite = true;
    f.owner = QStringLiteral("root");
    f.permissions = QStringLiteral("crw-rw----");
    return f;
}

// Refused a device whose group is no way in: root's own (never one to join), or one that may
// not both read and write it.
PortFacts refusedBy(const char *group, const char *permissions)
{
    PortFacts f = refused(plainPort(), false, false);
    f.group = QString::fromLatin1(group);
    // Derived from the group set just above, which replaces the dialout that refused() filled in.
    // For root with crw-rw---- this flag alone rules the group out, because groupMayReadWrite
    // comes out true.
    f.groupIsSuperuser = f.group == QLatin1String("root");
    f.permissions = QString::fromLatin1(permissions);
    // Character 0 is the device type and 1 to 3 are the owner's rights, so the group's read and
    // write letters sit at 4 and 5. "crw-rw----" gives "rw" and true; "crw-r-----" gives "r-" and
    // false.
    f.groupMayReadWrite = f.permissions.mid(4, 2) == QLatin1String("rw");
    return f;
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters and digits. The text is the whole expected result, with no newline at the end.
struct Case {
    const char *name;
    PortFacts facts;
    QString text;
};

class PortTooltip : public testing::TestWithParam<Case>
{
};

TEST_P(PortTooltip, SaysWhatTheSystemKnows)
{
    // Both sides become UTF-8 std::string, so a mismatch is printed as readable text, accents
    // included.
    EXPECT_EQ(DescribePort(GetParam().facts).toStdString(), GetParam().text.toStdString());
}

// Leaves the vendor and product ids unset, for which the cases expect no USB line.
PortFacts plain(const char *path, bool exists)
{
    PortFacts f;
    f.path = QString::fromLatin1(path);
    f.exists = exists;
    return f;
}

PortFacts ch340()
{
    // A cheap USB adapter: no serial number, a product name the maker's name repeats.
    PortFacts f = plain("/dev/ttyUSB0", true);
    f.product = QStringLiteral("USB Serial");
    f.manufacturer = QStringLiteral("USB Serial");
    f.vendorId = 0x1a86;
    f.productId = 0x7523;
    return f;
}

// Refused without permissionDenied or a group, so the expected text stops after the reason and
// offers no remedy.
PortFacts busy()
{
    PortFacts f = plain("/dev/ttyS0", true);
    f.accessible = false;
    f.refusal = QStringLiteral("Device or resource busy");
    return f;
}

// Shared by the openable and the refused board, so a refusal must add lines after the description
// without altering it.
const QString ArduinoLines = QStringLiteral("/dev/ttyACM0\n"
                                            "Arduino Uno — Arduino (www.arduino.cc)\n"
                                            "USB 2341:0043, n.º de serie 8573531323335151E0B1");

// Expected for ids 2341:0043 and 1a86:7523, but not for 067b:2303. It has no line break of its
// own; the cases add those around it.
const QString Replug =
    QStringLiteral("Si instaló el paquete meters con la placa conectada, desconéctela y vuelva a "
                   "conectarla una vez: el paquete deja abrirla a quien usa este equipo.");
const QString AskAdministrator = QStringLiteral(
    "Quien administra este equipo debe cambiarlos, por ejemplo con una regla de udev.");

INSTANTIATE_TEST_SUITE_P(
    Ports, PortTooltip,
    testing::Values(
        Case{"NoDevice", PortFacts{}, QStringLiteral("Ningún dispositivo")},
        Case{"PathThatIsNotThere", plain("/tmp/board", false),
             QStringLiteral("/tmp/board\nNo existe")},
        Case{"PseudoTerminalHasNoUsbFields", plain("/dev/pts/3", true),
             QStringLiteral("/dev/pts/3")},
        Case{"UsbBoardOpenable", arduino(), ArduinoLines},
        Case{"RepeatedNameOnceAndNoSerial", ch340(),
             QStringLiteral("/dev/ttyUSB0\nUSB Serial\nUSB 1a86:7523")},
        // A usual board: plugged in again, the package's rule lets the user at the desk in.
        Case{"NotInGroup", refused(arduino(), false, false),
             ArduinoLines + QStringLiteral("\nNo se puede abrir: Permission denied\n") + Replug +
                 QStringLiteral("\nAñada su usuario al grupo dialout (sudo usermod -aG dialout "
                                "$USER) y vuelva a iniciar la sesión.")},
        Case{"AddedButNotLoggedInAgain", refused(plainPort(), true, false),
             QStringLiteral("/dev/ttyUSB0\nUSB 067b:2303\nNo se puede abrir: Permission denied\n"
                            "Su usuario ya es del grupo dialout: cierre la sesión y vuelva a "
                            "entrar.")},
        // In the group and still refused (an ACL): only the reason.
        Case{"InGroupYetRefused", refused(plainPort(), true, true),
             QStringLiteral("/dev/ttyUSB0\nUSB 067b:2303\nNo se puede abrir: Permission "
                            "denied")},
        // No group to join: root's, even where it may open the device, or one that may only
        // read it. Whoever administers the computer must change the permissions.
        Case{"OnlyRootMayOpen", refusedBy("root", "crw-------"),
             QStringLiteral("/dev/ttyUSB0\nUSB 067b:2303\nNo se puede abrir: Permission denied\n"
                            "Los permisos del dispositivo (crw-------, propietario root, grupo "
                            "root) no dejan ningún grupo al que unirse.\n") +
                 AskAdministrator},
        Case{"RootGroupIsNoGroupToJoin", refusedBy("root", "crw-rw----"),
             QStringLiteral("/dev/ttyUSB0\nUSB 067b:2303\nNo se puede abrir: Permission denied\n"
                            "Los permisos del dispositivo (crw-rw----, propietario root, grupo "
                            "root) no dejan ningún grupo al que unirse.\n") +
                 AskAdministrator},
        Case{"GroupMayOnlyRead", refusedBy("dialout", "crw-r-----"),
             QStringLiteral("/dev/ttyUSB0\nUSB 067b:2303\nNo se puede abrir: Permission denied\n"
                            "Los permisos del dispositivo (crw-r-----, propietario root, grupo "
                            "dialout) no dejan ningún grupo al que unirse.\n") +
                 AskAdministrator},
        Case{"UsualBoardOnlyRootMayOpen",
             [] {
                 // Starts from a port without the replug advice and swaps in ids that do get it.
                 // The case then expects both remedies, replugging first and permissions second.
                 PortFacts f = refusedBy("root", "crw-------");
                 f.vendorId = 0x1a86;
                 f.productId = 0x7523;
                 return f;
             }(),
             QStringLiteral("/dev/ttyUSB0\nUSB 1a86:7523\nNo se puede abrir: Permission denied\n") +
                 Replug +
                 QStringLiteral("\nLos permisos del dispositivo (crw-------, propietario root, "
                                "grupo root) no dejan ningún grupo al que unirse.\n") +
                 AskAdministrator},
        Case{"OtherReasonHasNoGroupRemedy", busy(),
             QStringLiteral("/dev/ttyS0\nNo se puede abrir: Device or resource busy")}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
