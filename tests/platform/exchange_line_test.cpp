#include "board_fixture.h"
#include "board_log.h"
#include "event_wait.h"
#include "four_channel_exchange.h"
#include "reading.h"
#include "single_channel_exchange.h"

#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <vector>

namespace
{

using namespace std::chrono_literals;

float ExpectedVolts(unsigned reading)
{
    return core::ReadingToVolts(std::uint8_t(reading >> 8), std::uint8_t(reading & 0xFF));
}

struct SingleCase {
    const char *name;
    unsigned reading;
    bool pace;
};

void PrintTo(const SingleCase &c, std::ostream *os)
{
    *os << c.name;
}

const SingleCase SingleCases[] = {
    {"Zero", 0, false},
    {"LowByteNul", 0x100, false},
    {"HalfScale", 512, false},
    {"FullScale", 1023, false},
    {"ReplyBytesEqualRequestBytes", 0xFFFE, false},
    {"PacedLine", 0x2A7, true},
};

class SingleChannelOnBoard : public BoardFixture, public testing::WithParamInterface<SingleCase>
{
};

// unimeter's exchange over the real component and a pseudo-terminal: each tick yields the
// volts of the board's reading.
TEST_P(SingleChannelOnBoard, CompletesReadings)
{
    const SingleCase &c = GetParam();
    QStringList options = {"--reading", QStringLiteral("0=%1").arg(c.reading)};
    if (c.pace)
        options << "--pace";
    ASSERT_NO_FATAL_FAILURE(StartBoard(options));
    comm_.Open();
    core::SingleChannelExchange exchange(comm_);
    std::vector<float> volts;
    comm_.OnRxChar = [&](int) {
        if (const auto v = exchange.Arrival())
            volts.push_back(*v);
    };
    for (std::size_t i = 1; i <= 3; ++i) {
        exchange.Tick();
        ASSERT_TRUE(WaitUntil([&] { return volts.size() >= i; }));
    }
    for (const float v : volts)
        EXPECT_EQ(v, ExpectedVolts(c.reading));
    EXPECT_EQ(exchange.RxState, 0);
}

INSTANTIATE_TEST_SUITE_P(ExchangeOnBoard, SingleChannelOnBoard, testing::ValuesIn(SingleCases),
                         [](const auto &info) { return std::string(info.param.name); });

// quadmeter's exchange: every input lands on its own channel, the channels
// go round in order, and on the board's side 0xFE follows the channel byte by the 5 ms pause.
TEST(ExchangeOnBoard, FourChannelsInTurnWithThePause)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logPath = dir.filePath("board.log");
    const std::array<unsigned, 4> readings = {0x0FE, 0x1FF, 0x300, 1023};
    BoardsimProcess board({"--reading", "0=254", "--reading", "1=511", "--reading", "2=768",
                           "--reading", "3=1023", "--log", logPath});
    ASSERT_TRUE(board.Started()) << board.Errors().toStdString();
    const EnvScope env("METER_PORTS", board.Path().toLocal8Bit());

    std::map<int, std::vector<float>> volts;
    {
        platform::TVaComm comm;
        comm.SetPortNum(1);
        comm.Open();
        core::FourChannelExchange exchange(comm);
        // Each tick follows the completed exchange, as it does on the 50 ms timer when the
        // board keeps up; a loaded test machine must not let ticks overtake replies.
        comm.OnRxChar = [&](int) {
            if (const auto r = exchange.Arrival()) {
                volts[r->channel].push_back(r->volts);
                QTimer::singleShot(0, &comm, [&] { exchange.Tick(); });
            }
        };
        exchange.Tick();
        ASSERT_TRUE(WaitUntil(
            [&] {
                return volts.size() == 4 &&
                       std::all_of(volts.begin(), volts.end(),
                                   [](const auto &entry) { return entry.second.size() >= 3; });
            },
            60s));
        comm.OnRxChar = nullptr;
        comm.Close();
    }
    for (const auto &[channel, values] : volts) {
        for (const float v : values)
            EXPECT_EQ(v, ExpectedVolts(readings.at(channel))) << "channel " << channel;
    }

    ASSERT_EQ(board.Terminate(), 0);
    const std::vector<LoggedByte> log = ReadBoardLog(logPath);
    std::vector<double> pauses;
    int lastChannel = -1;
    for (std::size_t i = 0; i + 1 < log.size(); ++i) {
        if (log[i].byte > 3 || log[i + 1].byte != 0xFE)
            continue;
        pauses.push_back(log[i + 1].seconds - log[i].seconds);
        // The channel moves on only when an exchange completes: 0, 1, 2, 3, 0, ...
        const int channel = int(log[i].byte);
        if (lastChannel >= 0 && channel != lastChannel) {
            EXPECT_EQ(channel, (lastChannel + 1) % 4) << "at byte " << i;
        }
        lastChannel = channel;
    }
    ASSERT_GE(pauses.size(), 12u);
    std::sort(pauses.begin(), pauses.end());
    const double median = pauses[pauses.size() / 2];
    RecordProperty("pause_median_us", int(median * 1e6));
    RecordProperty("pause_min_us", int(pauses.front() * 1e6));
    // Timestamps are taken when the board wakes, so single pauses jitter with scheduling; the
    // median shows whether the pause is on the line at all (without a flush it is 0).
    EXPECT_GE(median, 0.005);
}

} // namespace
