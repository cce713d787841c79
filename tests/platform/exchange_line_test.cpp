#include "core/four_channel_exchange.h"
#include "core/reading.h"
#include "core/single_channel_exchange.h"
#include "tests/platform/board_fixture.h"
#include "tests/support/board_log.h"
#include "tests/support/event_wait.h"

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
        if (const core::Taken taken = exchange.Arrival(); taken.IsReading())
            volts.push_back(taken.volts);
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

// quadmeter's exchange: every input lands on its own channel, the channels go round in order, and
// on the board's side 0xFE follows the channel byte by the 5 ms pause.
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
            if (const core::Taken taken = exchange.Arrival(); taken.IsReading()) {
                volts[taken.input].push_back(taken.volts);
                QTimer::singleShot(0, &comm, [&] { exchange.Tick(); });
            }
        };
        // On the board's side 0xFE comes a whole pause after its channel byte. A board that is
        // scheduled late reads the two together and sees no pause, but without the pause on the
        // line it would hardly ever see one: so poll until it has seen a few.
        const auto fullPauses = [&] {
            const std::vector<double> pauses = RequestPauses(ReadBoardLog(logPath));
            return std::count_if(pauses.begin(), pauses.end(), [](double p) { return p >= 0.005; });
        };
        exchange.Tick();
        EXPECT_TRUE(WaitUntil(
            [&] {
                return volts.size() == 4 &&
                       std::all_of(volts.begin(), volts.end(),
                                   [](const auto &entry) { return entry.second.size() >= 3; }) &&
                       fullPauses() >= 3;
            },
            60s))
            << "pauses of 5 ms or more seen by the board: " << fullPauses();
        comm.OnRxChar = nullptr;
        comm.Close();
    }
    for (const auto &[channel, values] : volts) {
        for (const float v : values)
            EXPECT_EQ(v, ExpectedVolts(readings.at(channel))) << "channel " << channel;
    }

    // The channels go round in order 0, 1, 2, 3, 0, ... (the channel moves on only when an
    // exchange completes, and here no tick overtakes a reply).
    ASSERT_EQ(board.Terminate(), 0);
    const std::vector<int> named = NamedChannels(ReadBoardLog(logPath));
    ASSERT_GE(named.size(), 12u);
    for (std::size_t i = 0; i < named.size(); ++i)
        EXPECT_EQ(named[i], int(i % 4)) << "channel byte " << i;
}

// A refused byte, as the component refuses it (here: a closed port), stops no exchange and
// throws nothing: the request simply gets no reply, and a refused channel byte takes the pause
// and the request with it.
TEST(ExchangeOnBoard, RefusedBytesAreRequestsWithoutReply)
{
    platform::TVaComm closed;
    core::SingleChannelExchange single(closed);
    single.Tick();
    EXPECT_EQ(single.RxState, core::SingleChannelExchange::LowByteDue);

    int pauses = 0;
    core::FourChannelExchange four(closed, [&](std::chrono::milliseconds) { ++pauses; });
    four.Tick();
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(four.RxState, core::FourChannelExchange::LowByteDue);
    EXPECT_EQ(four.Channel, 0);
}

} // namespace
