#include "platform/serial/port_description.h"

#include <gtest/gtest.h>

using platform::DescribePort;
using platform::PortFacts;

namespace
{

PortFacts arduino()
{
    PortFacts f;
    f.path = QStringLiteral("/dev/ttyACM0");
    f.exists = true;
    f.product = QStringLiteral("Arduino Uno");
    f.manufacturer = QStringLiteral("Arduino (www.arduino.cc)");
    f.serialNumber = QStringLiteral("8573531323335151E0B1");
    f.vendorId = 0x2341;
    f.productId = 0x0043;
    return f;
}

PortFacts refused(PortFacts f, bool userInGroup, bool sessionInGroup)
{
    f.accessible = false;
    f.permissionDenied = true;
    f.refusal = QStringLiteral("Permission denied");
    f.group = QStringLiteral("dialout");
    f.userInGroup = userInGroup;
    f.sessionInGroup = sessionInGroup;
    return f;
}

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
    EXPECT_EQ(DescribePort(GetParam().facts).toStdString(), GetParam().text.toStdString());
}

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

PortFacts busy()
{
    PortFacts f = plain("/dev/ttyS0", true);
    f.accessible = false;
    f.refusal = QStringLiteral("Device or resource busy");
    return f;
}

const QString ArduinoLines = QStringLiteral("/dev/ttyACM0\n"
                                            "Arduino Uno — Arduino (www.arduino.cc)\n"
                                            "USB 2341:0043, n.º de serie 8573531323335151E0B1");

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
        Case{"NotInGroup", refused(arduino(), false, false),
             ArduinoLines + QStringLiteral("\nNo se puede abrir: Permission denied\n"
                                           "Añada su usuario al grupo dialout (sudo usermod -aG "
                                           "dialout $USER) y vuelva a iniciar la sesión.")},
        Case{"AddedButNotLoggedInAgain", refused(arduino(), true, false),
             ArduinoLines + QStringLiteral("\nNo se puede abrir: Permission denied\n"
                                           "Su usuario ya es del grupo dialout: cierre la sesión "
                                           "y vuelva a entrar.")},
        // In the group and still refused (an ACL, a read-only device): only the reason.
        Case{"InGroupYetRefused", refused(arduino(), true, true),
             ArduinoLines + QStringLiteral("\nNo se puede abrir: Permission denied")},
        Case{"OtherReasonHasNoGroupRemedy", busy(),
             QStringLiteral("/dev/ttyS0\nNo se puede abrir: Device or resource busy")}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
