/*
 * Checks how a port number becomes a device name, and how the text of a buffer-clearing error is
 * built. The three-argument PortDevice, OrderSerialPorts and PurgeErrorMessage are run from
 * tables, since their results depend only on what is passed in. The forms that consult the
 * environment or the machine are tested separately, with METER_PORTS set through EnvScope or with
 * checks that hold whatever ports are present.
 */
#include "serial/port_names.h"
#include "serial/vacomm_error.h"
#include "tests/platform/test_printers.h"
#include "tests/support/env_scope.h"

#include <gtest/gtest.h>

namespace
{

using platform::OrderSerialPorts;
using platform::PortDevice;

struct PortCase {
    const char *name;
    int port;
    // Raw bytes rather than QString, because a device path need not be valid UTF-8; the
    // EnvBytesKeptAsGiven row relies on that.
    QByteArray env; // null: METER_PORTS unset
    QByteArrayList present;
    QByteArray expected;
};

void PrintTo(const PortCase &c, std::ostream *os)
{
    *os << c.name;
}

// Must stay above PortCases, whose rows copy it during initialisation, in order of definition.
const QByteArrayList Present = {"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyS0"};

// Ports count from 1. When the variable has text, it alone decides: port 3 of a two-entry list is
// empty and does not fall back to Present. Empty entries keep their place, so in
// "/some/a::/some/c" port 2 names nothing and port 3 is "/some/c".
const PortCase PortCases[] = {
    {"UnsetFirstPresent", 1, QByteArray(), Present, "/dev/ttyACM0"},
    {"UnsetThirdPresent", 3, QByteArray(), Present, "/dev/ttyS0"},
    {"UnsetBeyondPresent", 4, QByteArray(), Present, ""},
    {"UnsetNothingPresent", 1, QByteArray(), {}, ""},
    {"PortZeroNamesNothing", 0, QByteArray(), Present, ""},
    {"NegativePortNamesNothing", -1, QByteArray(), Present, ""},
    {"EnvFirstEntry", 1, "/some/a:/some/b", Present, "/some/a"},
    {"EnvSecondEntry", 2, "/some/a:/some/b", Present, "/some/b"},
    {"EnvBeyondListNotDiscovered", 3, "/some/a:/some/b", Present, ""},
    {"EnvEmptyEntryNamesNothing", 2, "/some/a::/some/c", Present, ""},
    {"EnvEntryAfterEmptyOne", 3, "/some/a::/some/c", Present, "/some/c"},
    {"EnvTrailingColon", 2, "/some/a:", Present, ""},
    {"EnvPortZero", 0, "/some/a", Present, ""},
    {"EnvEmptyMeansUnset", 1, "", Present, "/dev/ttyACM0"},
    {"EnvBytesKeptAsGiven", 2, "/some/a:/some/\xE9t\xFF", Present, "/some/\xE9t\xFF"},
};

class PortDeviceTest : public testing::TestWithParam<PortCase>
{
};

TEST_P(PortDeviceTest, Resolves)
{
    const PortCase &c = GetParam();
    EXPECT_EQ(PortDevice(c.port, c.env, c.present), c.expected);
}

INSTANTIATE_TEST_SUITE_P(PortNames, PortDeviceTest, testing::ValuesIn(PortCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct OrderCase {
    const char *name;
    QStringList devices;
    QStringList expected;
};

void PrintTo(const OrderCase &c, std::ostream *os)
{
    *os << c.name;
}

// The kind of device decides first, then its number by value: ttyUSB2 comes before ttyUSB10,
// although a text comparison would reverse them.
const OrderCase OrderCases[] = {
    {"UsbAcmBeforeUsbSerialBeforeOthers",
     {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0"},
     {"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyS0"}},
    {"NumericNotTextOrder",
     {"/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyACM11", "/dev/ttyACM1"},
     {"/dev/ttyACM1", "/dev/ttyACM11", "/dev/ttyUSB2", "/dev/ttyUSB10"}},
    {"OthersInNaturalOrder",
     {"/dev/ttyS10", "/dev/ttyAMA0", "/dev/ttyS9"},
     {"/dev/ttyAMA0", "/dev/ttyS9", "/dev/ttyS10"}},
    {"DuplicatesDropped",
     {"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyACM0", "/dev/ttyS0"},
     {"/dev/ttyACM0", "/dev/ttyS0"}},
    {"EmptyNamesDropped", {"", "/dev/ttyUSB0"}, {"/dev/ttyUSB0"}},
    {"NothingPresent", {}, {}},
};

class OrderSerialPortsTest : public testing::TestWithParam<OrderCase>
{
};

TEST_P(OrderSerialPortsTest, Orders)
{
    EXPECT_EQ(OrderSerialPorts(GetParam().devices), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(PortNames, OrderSerialPortsTest, testing::ValuesIn(OrderCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PortNames, EnvironmentNamesThePortWithoutDiscovery)
{
    // Neither path exists, which shows that names from the variable are returned without looking
    // for the device.
    const EnvScope env("METER_PORTS", "/nonexistent/first:/nonexistent/second");
    EXPECT_EQ(PortDevice(2), "/nonexistent/second");
    EXPECT_EQ(PortDevice(3), "");
    EXPECT_EQ(PortDevice(0), "");
}

TEST(PortNames, PortDevicesNamesEachPortFromOneLook)
{
    const EnvScope env("METER_PORTS", "/nonexistent/a::/nonexistent/c");
    // The result has exactly as many elements as asked for, with port n at index n - 1, so the
    // empty entry 2 and the absent entry 4 both appear as empty names.
    EXPECT_EQ(platform::PortDevices(4),
              (QByteArrayList{"/nonexistent/a", "", "/nonexistent/c", ""}));
    EXPECT_EQ(platform::PortDevices(0), QByteArrayList());
}

TEST(PortNames, DiscoveryListsUsbPortsFirst)
{
    const QStringList present = platform::PresentSerialPorts();
    // The machine's ports are unknown here, so the test only demands that ordering the list again
    // changes nothing; an empty list passes too.
    EXPECT_EQ(present, OrderSerialPorts(present));
}

struct PurgeMessageCase {
    const char *name;
    int code;
    QString description;
    QString expected;
};

void PrintTo(const PurgeMessageCase &c, std::ostream *os)
{
    *os << c.name;
}

// A trailing run of full stops, blanks and line breaks is cut in any mixture, so "Denied . . "
// becomes "Denied", while the stop after "device" stays because text follows it. An empty
// description still leaves the comma and blank.
const PurgeMessageCase PurgeMessageCases[] = {
    {"Plain", 5, "Input/output error", "Error clearing buffers (5), Input/output error"},
    {"TrailingFullStopsAndBreaks", 22, "The parameter is incorrect.\r\n",
     "Error clearing buffers (22), The parameter is incorrect"},
    {"TrailingBlanksAndDots", 1, "Denied . . ", "Error clearing buffers (1), Denied"},
    {"InnerFullStopKept", 2, "No such device. Try again.",
     "Error clearing buffers (2), No such device. Try again"},
    {"EmptyDescription", 0, "", "Error clearing buffers (0), "},
};

class PurgeMessageTest : public testing::TestWithParam<PurgeMessageCase>
{
};

TEST_P(PurgeMessageTest, Formats)
{
    const auto &c = GetParam();
    EXPECT_EQ(platform::PurgeErrorMessage(c.code, c.description), c.expected);
}

INSTANTIATE_TEST_SUITE_P(VaCommError, PurgeMessageTest, testing::ValuesIn(PurgeMessageCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
