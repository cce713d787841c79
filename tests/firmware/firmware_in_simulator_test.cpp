// The built firmware ELF on the simulated chip, driven byte by byte over the harness's
// pseudo-terminal; the protocol tests also run the two test firmwares (one that never sleeps,
// one with timers running), which the harness must serve alike. Expected readings come from the
// simulated converter's rule.
#include "firmware/voltmeter_board/src/line_protocol.h"
#include "tests/firmware/support/avrsim_process.h"
#include "tests/firmware/support/terminal_client.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using firmware_test::AvrsimProcess;
using firmware_test::FirmwareCase;
using firmware_test::SimulatedReading;
using firmware_test::TerminalClient;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr auto ReplyTimeout = 10s; // the machine may be loaded: wait long, never assert speed
using line_protocol::NextByte;
using line_protocol::RequestByte;

std::uint8_t Low(unsigned reading)
{
    return std::uint8_t(reading & 0xFF);
}
std::uint8_t High(unsigned reading)
{
    return std::uint8_t(reading >> 8);
}

// A fresh harness per test, with its four inputs at the given voltages.
class SimulatorFixture : public testing::Test
{
  protected:
    static constexpr std::array<unsigned, 4> DefaultMillivolts{1000, 2498, 3837, 5000};

    void Start(const std::array<unsigned, 4> &millivolts = DefaultMillivolts,
               const std::string &firmware = AvrsimProcess::FirmwarePath(),
               std::vector<std::string> arguments = {})
    {
        for (int input = 0; input < 4; ++input) {
            arguments.push_back("--mv");
            arguments.push_back(std::to_string(input) + "=" + std::to_string(millivolts[input]));
        }
        harness = std::make_unique<AvrsimProcess>(arguments, firmware);
        client = std::make_unique<TerminalClient>(harness->TerminalPath());
    }

    Bytes Exchange(const Bytes &sent, std::size_t expected)
    {
        client->Send(sent);
        return client->Receive(expected, ReplyTimeout);
    }

    std::unique_ptr<AvrsimProcess> harness;
    std::unique_ptr<TerminalClient> client;
};

class FirmwareInSimulator : public SimulatorFixture,
                            public testing::WithParamInterface<FirmwareCase>
{
  protected:
    void Start(const std::array<unsigned, 4> &millivolts = DefaultMillivolts,
               std::vector<std::string> arguments = {})
    {
        SimulatorFixture::Start(millivolts, GetParam().path, std::move(arguments));
    }
};

TEST_P(FirmwareInSimulator, ReadsA0AfterReset)
{
    Start();
    const unsigned reading = SimulatedReading(DefaultMillivolts[0]);
    EXPECT_EQ(Exchange({RequestByte, NextByte}, 2), (Bytes{Low(reading), High(reading)}));
}

TEST_P(FirmwareInSimulator, ChannelByteSelectsItsInputAndGetsNoReply)
{
    Start();
    for (std::uint8_t input : {1, 3, 0, 2}) {
        SCOPED_TRACE("input A" + std::to_string(input));
        client->Send({input});
        EXPECT_TRUE(client->ReceiveFor(30ms).empty());
        const unsigned reading = SimulatedReading(DefaultMillivolts[input]);
        EXPECT_EQ(Exchange({RequestByte, NextByte}, 2), (Bytes{Low(reading), High(reading)}));
        // The selection stays for later requests.
        EXPECT_EQ(Exchange({RequestByte}, 1), Bytes{Low(reading)});
    }
}

TEST_P(FirmwareInSimulator, EveryRequestConvertsAfreshAndNextByteKeepsThatConversionsHigh)
{
    Start({1335, 0, 0, 0}); // reading 273 = 0x0111
    const unsigned first = SimulatedReading(1335);
    ASSERT_EQ(Exchange({RequestByte}, 1), Bytes{Low(first)});

    // Reading 781 = 0x030D: another high byte. Once the harness has acknowledged it, the chip
    // converts the new voltage.
    ASSERT_TRUE(harness->SetInputMillivolts(0, 3818));
    // Asked after the input moved, the high byte still belongs to the first reading, however
    // often it is asked for.
    EXPECT_EQ(Exchange({NextByte, NextByte, NextByte}, 3),
              (Bytes{High(first), High(first), High(first)}));

    // The next request converts afresh, and from then on the high byte is the new one.
    const unsigned second = SimulatedReading(3818);
    ASSERT_NE(High(first), High(second));
    EXPECT_EQ(Exchange({RequestByte, NextByte}, 2), (Bytes{Low(second), High(second)}));
    EXPECT_EQ(Exchange({NextByte}, 1), Bytes{High(second)});
}

TEST_P(FirmwareInSimulator, IgnoresOtherBytesAndKeepsItsSelection)
{
    Start();
    client->Send({0x02});
    Bytes noise;
    for (int b = 0x04; b <= 0xFD; ++b)
        noise.push_back(std::uint8_t(b));
    client->Send(noise);
    EXPECT_TRUE(client->ReceiveFor(300ms + noise.size() * 2ms).empty());
    const unsigned reading = SimulatedReading(DefaultMillivolts[2]);
    EXPECT_EQ(Exchange({RequestByte, NextByte}, 2), (Bytes{Low(reading), High(reading)}));
}

// Readings whose bytes a terminal in cooked mode would swallow or change (^C, XON, XOFF, CR),
// or that equal the request bytes, must reach the meter unchanged.
struct ByteValueCase {
    std::string name;
    unsigned millivolts;
    unsigned reading; // what the row is about; checked against the converter's rule
};

void PrintTo(const ByteValueCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReplyByteValues : public SimulatorFixture, public testing::WithParamInterface<ByteValueCase>
{
};

TEST_P(ReplyByteValues, ArriveUnchanged)
{
    const ByteValueCase &c = GetParam();
    ASSERT_EQ(SimulatedReading(c.millivolts), c.reading) << "row does not give the bytes it names";
    Start({c.millivolts, c.millivolts, c.millivolts, c.millivolts});
    for (std::uint8_t input = 0; input < 4; ++input) {
        EXPECT_EQ(Exchange({input, RequestByte, NextByte}, 2),
                  (Bytes{Low(c.reading), High(c.reading)}))
            << "input A" << int(input);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReplyByteValues,
    testing::Values(ByteValueCase{"LowIs03", 1266, 0x0103}, ByteValueCase{"LowIs11", 1335, 0x0111},
                    ByteValueCase{"LowIs13", 1345, 0x0113}, ByteValueCase{"LowIs0D", 2566, 0x020D},
                    ByteValueCase{"LowAndHighAre03", 3769, 0x0303},
                    ByteValueCase{"LowIs0DHighIs03", 3818, 0x030D},
                    ByteValueCase{"LowIs11HighIs03", 3837, 0x0311},
                    ByteValueCase{"LowIs13HighIs03", 3847, 0x0313},
                    ByteValueCase{"SmallLowIs11", 84, 0x0011},
                    ByteValueCase{"SmallLowIs0D", 64, 0x000D},
                    ByteValueCase{"LowIsFE", 3744, 0x02FE}, ByteValueCase{"LowIsFF", 2498, 0x01FF},
                    ByteValueCase{"LowIs00", 2503, 0x0200}, ByteValueCase{"Zero", 0, 0x0000},
                    ByteValueCase{"FullScale", 5000, 0x03FF},
                    ByteValueCase{"AboveSupplyIsFullScale", 6000, 0x03FF}),
    [](const testing::TestParamInfo<ByteValueCase> &info) { return info.param.name; });

TEST_P(FirmwareInSimulator, AnswersABurstOfRequestsInOrder)
{
    Start();
    Bytes sent;
    Bytes expected;
    for (int round = 0; round < 3; ++round) {
        for (std::uint8_t input = 0; input < 4; ++input) {
            const unsigned reading = SimulatedReading(DefaultMillivolts[input]);
            sent.insert(sent.end(), {input, RequestByte, NextByte});
            expected.insert(expected.end(), {Low(reading), High(reading)});
        }
    }
    EXPECT_EQ(Exchange(sent, expected.size()), expected);
}

TEST_P(FirmwareInSimulator, LongerBurstThanTheReceiverHoldsLosesNothing)
{
    Start();
    const unsigned reading = SimulatedReading(DefaultMillivolts[0]);
    Bytes sent;
    Bytes expected;
    for (int i = 0; i < 150; ++i) { // 300 bytes, the simulated receiver queues 64
        sent.insert(sent.end(), {RequestByte, NextByte});
        expected.insert(expected.end(), {Low(reading), High(reading)});
    }
    EXPECT_EQ(Exchange(sent, expected.size()), expected);
    EXPECT_TRUE(client->ReceiveFor(50ms).empty());
}

// Judged by the harness's log of the line: a reply reaches the terminal no sooner than the
// wire allows (its request received, then itself sent: two byte times), whatever the firmware.
TEST_P(FirmwareInSimulator, RepliesNeverBeatTheWire)
{
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() /
        ("avrsim-wire-" + std::to_string(getpid()) + "-" + GetParam().name + ".log");
    Start(DefaultMillivolts, {"--log", log.string()});
    for (std::uint8_t input = 0; input < 4; ++input) {
        const unsigned reading = SimulatedReading(DefaultMillivolts[input]);
        ASSERT_EQ(Exchange({input, RequestByte, NextByte}, 2),
                  (Bytes{Low(reading), High(reading)}));
    }
    ASSERT_EQ(harness->Stop(SIGTERM), 0);

    struct Entry {
        double ms;
        std::string what;
        int byte;
    };
    std::vector<Entry> entries;
    std::ifstream in(log);
    Entry entry;
    std::string hex;
    while (in >> entry.ms >> entry.what >> hex) {
        entry.byte = std::stoi(hex, nullptr, 16);
        entries.push_back(entry);
    }
    const double twoByteTimes = 2e3 * line_protocol::BitsPerByte / line_protocol::BitRate;
    int replies = 0;
    double requestAt = -1;
    for (const Entry &e : entries) {
        if (e.what == "rx" && (e.byte == RequestByte || e.byte == NextByte)) {
            requestAt = e.ms;
        } else if (e.what == "tx") {
            ++replies;
            ASSERT_GE(requestAt, 0) << "a reply before any request";
            EXPECT_GE(e.ms - requestAt, twoByteTimes - 0.002) << "reply " << replies;
        } else {
            EXPECT_EQ(e.what, "rx") << "byte " << e.byte << " did not reach the terminal";
        }
    }
    EXPECT_EQ(replies, 8);
    if (!HasFailure())
        std::filesystem::remove(log);
}

TEST_P(FirmwareInSimulator, LineStaysUsableWhenClientsComeAndGo)
{
    Start();
    const unsigned reading = SimulatedReading(DefaultMillivolts[0]);
    for (int i = 0; i < 3; ++i) {
        client = std::make_unique<TerminalClient>(harness->TerminalPath());
        EXPECT_EQ(Exchange({RequestByte, NextByte}, 2), (Bytes{Low(reading), High(reading)}));
    }
}

INSTANTIATE_TEST_SUITE_P(Firmwares, FirmwareInSimulator,
                         testing::ValuesIn(firmware_test::AllFirmwares()),
                         [](const testing::TestParamInfo<FirmwareCase> &info) {
                             return info.param.name;
                         });

} // namespace
