/*
 * Checks the simulated board's logic directly, with no process and no serial port. The board is
 * handed each byte together with a time, so the tests can move its waveforms without sleeping.
 * Tables cover the conversion from volts and the parsing of assignments, and the option tests then
 * run both through the command line: "--volts 1=55" has to end as reading 1023 on input 1.
 */
#include "boardsim/board.h"
#include "boardsim/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using boardsim::Board;

TEST(BoardsimBoard, HighByteBelongsToTheSameReadingAsTheLowByte)
{
    Board board;
    // Input 0 moves; the 0xFF reply must come from the reading taken at 0xFE, not a new one.
    const auto low = board.Receive(0xFE, 1.0);
    ASSERT_TRUE(low);
    const auto high = board.Receive(0xFF, 3.5);
    ASSERT_TRUE(high);
    // Both bytes put together must give the reading of time 1.0, although the high byte was asked
    // for at 3.5.
    EXPECT_EQ(*high * 256 + *low, board.ReadingAt(0, 1.0));
    // Guards the check above: if the input read the same at both times, that check could not tell
    // an old reading from a new one.
    EXPECT_NE(board.ReadingAt(0, 1.0), board.ReadingAt(0, 3.5));
}

TEST(BoardsimBoard, ChannelBytesPickTheInputAndGetNoReply)
{
    Board board;
    for (int input = 0; input < Board::InputCount; ++input)
        board.SetReading(input, std::uint16_t(0x100 * input + 7));
    // Out of order on purpose of the check: a board that merely stepped from one input to the next
    // would fail.
    for (const std::uint8_t channel : {3, 1, 0, 2}) {
        EXPECT_FALSE(board.Receive(channel, 0));
        EXPECT_EQ(board.Selected(), channel);
        // The optional itself is compared, so a missing reply fails here too.
        EXPECT_EQ(board.Receive(0xFE, 0), 7);
        EXPECT_EQ(board.Receive(0xFF, 0), channel);
    }
}

TEST(BoardsimBoard, OtherBytesAreIgnored)
{
    Board board;
    board.SetReading(2, 0x155);
    board.Receive(2, 0);
    // Covers 4 to 0xFD, all that lies between the channel bytes and the two requests. The counter
    // is an int so that a failure prints a number and not a character.
    for (int b = 4; b < 0xFE; ++b)
        EXPECT_FALSE(board.Receive(std::uint8_t(b), 0)) << b;
    EXPECT_EQ(board.Selected(), 2);
    // The reading 0x155 has the low byte 0x55, so input 2 and its value came through the ignored
    // bytes unchanged.
    EXPECT_EQ(board.Receive(0xFE, 0), 0x55);
}

TEST(BoardsimBoard, WaveformsStayOnTheDialAndDifferPerInput)
{
    Board board;
    // 1024 counts span 55 V, so 12 V is 12 * 1024 / 55 = 223.4, rounded to 223.
    constexpr int TwelveVolts = 223;
    for (double t = 0; t < 40; t += 0.05) {
        for (int input = 0; input < Board::InputCount; ++input)
            EXPECT_LE(board.ReadingAt(input, t), TwelveVolts);
    }
    EXPECT_NE(board.ReadingAt(0, 2), board.ReadingAt(1, 2));
    board.FreezeWaveforms();
    // Once frozen, the time given no longer matters.
    EXPECT_EQ(board.ReadingAt(3, 5), board.ReadingAt(3, 0));
}

struct VoltsCase {
    const char *name;
    double volts;
    std::uint16_t reading;
};

void PrintTo(const VoltsCase &c, std::ostream *os)
{
    *os << c.name;
}

// 27.5 V is half of 55 V and gives 512. At 55 V the sum would be 1024, one more than ten bits
// hold, so it is held at 1023.
const VoltsCase VoltsCases[] = {
    {"Zero", 0, 0},
    {"HalfScale", 27.5, 512},
    {"RoundsToNearest", 0.03, 1}, // 0.558 counts
    {"LargestReading", 54.9462890625, 1023},
    {"FullScaleClamped", 55, 1023},
    {"NegativeClamped", -3, 0},
};

class BoardsimVolts : public testing::TestWithParam<VoltsCase>
{
};

TEST_P(BoardsimVolts, ToReading)
{
    EXPECT_EQ(boardsim::VoltsToReading(GetParam().volts), GetParam().reading);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants each one
// unique, which the name fields have to respect.
INSTANTIATE_TEST_SUITE_P(Boardsim, BoardsimVolts, testing::ValuesIn(VoltsCases),
                         [](const auto &info) { return std::string(info.param.name); });

// With volts set, a number without a suffix is taken as volts. The input and reading fields are
// compared only for valid cases.
struct AssignmentCase {
    const char *name;
    const char *text;
    bool volts;
    bool valid;
    int input;
    std::uint16_t reading;
};

void PrintTo(const AssignmentCase &c, std::ostream *os)
{
    *os << c.name;
}

// Raw readings may use all sixteen bits, unlike those from volts, which stop at 1023; 65536 is
// refused and does not wrap to 0.
const AssignmentCase AssignmentCases[] = {
    {"Reading", "0=512", false, true, 0, 512},
    {"HexReading", "3=0x3FF", false, true, 3, 1023},
    {"SixteenBits", "1=65535", false, true, 1, 65535},
    {"VoltsBySuffix", "1=27.5V", false, true, 1, 512},
    {"VoltsByOption", "2=27.5", true, true, 2, 512},
    {"InputTooHigh", "4=1", false, false, 0, 0},
    {"NegativeInput", "-1=1", false, false, 0, 0},
    {"ReadingTooLarge", "0=65536", false, false, 0, 0},
    {"NoEquals", "0512", false, false, 0, 0},
    {"TrailingJunk", "0=12x", false, false, 0, 0},
    {"Empty", "", false, false, 0, 0},
};

class BoardsimAssignment : public testing::TestWithParam<AssignmentCase>
{
};

TEST_P(BoardsimAssignment, Parses)
{
    const AssignmentCase &c = GetParam();
    const auto parsed = boardsim::ParseAssignment(c.text, c.volts);
    // ASSERT ends the test on a mismatch, so the result is not dereferenced below when it is
    // empty.
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (c.valid) {
        EXPECT_EQ(parsed->first, c.input);
        EXPECT_EQ(parsed->second, c.reading);
    }
}

INSTANTIATE_TEST_SUITE_P(Boardsim, BoardsimAssignment, testing::ValuesIn(AssignmentCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BoardsimOptions, EveryOptionIsTaken)
{
    std::string error;
    const auto o = boardsim::ParseOptions(
        {"--reading", "0=5",       "--volts", "1=55",          "--fixed", "--delay",
         "2.5",       "--drop",    "3",       "--unsolicited", "20",      "--unsolicited-byte",
         "0x00",      "--garbage", "4",       "--pace",        "--link",  "/some/x",
         "--log",     "/some/y"},
        error);
    ASSERT_TRUE(o) << error;
    // Readings given raw and in volts land in one list, in the order of the command line.
    EXPECT_EQ(o->readings, (std::vector<std::pair<int, std::uint16_t>>{{0, 5}, {1, 1023}}));
    EXPECT_TRUE(o->fixed);
    EXPECT_EQ(o->delayMs, 2.5);
    EXPECT_EQ(o->dropEvery, 3u);
    EXPECT_EQ(o->unsolicitedMs, 20);
    EXPECT_EQ(o->unsolicitedByte, 0);
    EXPECT_EQ(o->garbage, 4u);
    EXPECT_TRUE(o->pace);
    EXPECT_EQ(o->link, "/some/x");
    EXPECT_EQ(o->log, "/some/y");
}

TEST(BoardsimOptions, ValueJoinedWithEqualsIsTheSame)
{
    std::string error;
    // Only the first equals sign separates option and value: "--reading=0=5" leaves "0=5" to be
    // parsed as the assignment.
    const auto o = boardsim::ParseOptions(
        {"--reading=0=5", "--delay=2.5", "--link=/some/x", "--log", "/some/y", "--pace"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->readings, (std::vector<std::pair<int, std::uint16_t>>{{0, 5}}));
    EXPECT_EQ(o->delayMs, 2.5);
    EXPECT_EQ(o->link, "/some/x");
    EXPECT_EQ(o->log, "/some/y");
    EXPECT_TRUE(o->pace);
    // In turn: a value for an option that takes none, two empty values, an input that does not
    // exist, and an unknown option.
    for (const std::vector<std::string> &bad : std::vector<std::vector<std::string>>{
             {"--pace=1"}, {"--delay="}, {"--link="}, {"--reading=9=1"}, {"--frobnicate=1"}}) {
        EXPECT_FALSE(boardsim::ParseOptions(bad, error)) << bad[0];
        EXPECT_FALSE(error.empty()) << bad[0];
    }
}

} // namespace
