/*
 * Feeds bytes to the board's protocol object without a chip, then compares the replies, the
 * converted inputs and the routed inputs with expected lists. ScriptedBoard supplies the route and
 * convert callbacks and keeps one protocol object, so the selection and the held reading carry
 * over from one Feed call to the next. Table rows each start on a fresh board, while the separate
 * tests change readings between calls or use the protocol directly. The ByteRing tests cover a
 * full ring, an empty one and long use.
 */
#include "firmware/voltmeter_board/board_protocol.h"
#include "firmware/voltmeter_board/byte_ring.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// Plays the firmware's part around the protocol: a converter whose inputs hold fixed readings,
// and the bytes the board sends back.
class ScriptedBoard
{
  public:
    // The four low bytes differ from one another, and so do the four high bytes, so a reply pair
    // shows which input was converted.
    std::array<std::uint16_t, 4> readings{0x0102, 0x0203, 0x0304, 0x00FF};
    // One entry per conversion, in order. Like routedInputs it is not cleared between Feed calls,
    // so a test that feeds twice sees both.
    std::vector<int> convertedInputs;

    // A byte that Answer declines adds nothing, so an empty result means silence, not a zero
    // reply. For {0x01, 0xFE, 0xFF}, 0x01 routes input 1, 0xFE converts it and yields 0x03, and
    // 0xFF yields 0x02 from the same reading.
    std::vector<std::uint8_t> Feed(const std::vector<std::uint8_t> &bytes)
    {
        std::vector<std::uint8_t> replies;
        for (const std::uint8_t byte : bytes) {
            std::uint8_t reply = 0;
            const auto route = [&](std::uint8_t input) { routedInputs.push_back(input); };
            const auto convert = [&](std::uint8_t input) {
                convertedInputs.push_back(input);
                // at() throws for an input above 3, so a wrong channel fails the test instead of
                // reading past the array.
                return readings.at(input);
            };
            if (protocol.Answer(byte, route, convert, reply))
                replies.push_back(reply);
        }
        return replies;
    }

    std::vector<int> routedInputs;
    BoardProtocol protocol;
};

struct ExchangeCase {
    std::string name;
    std::vector<std::uint8_t> sent;
    std::vector<std::uint8_t> replies;
    std::vector<int> convertedInputs;
};

// GoogleTest finds this by argument type and prints the row's name instead of its raw contents.
void PrintTo(const ExchangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class BoardProtocolExchange : public testing::TestWithParam<ExchangeCase>
{
};

TEST_P(BoardProtocolExchange, RepliesAndConversions)
{
    const ExchangeCase &c = GetParam();
    ScriptedBoard board;
    EXPECT_EQ(board.Feed(c.sent), c.replies);
    EXPECT_EQ(board.convertedInputs, c.convertedInputs);
}

// Readings: A0 0x0102, A1 0x0203, A2 0x0304, A3 0x00FF.
INSTANTIATE_TEST_SUITE_P(
    Table, BoardProtocolExchange,
    testing::Values(
        ExchangeCase{"A0AfterReset", {0xFE, 0xFF}, {0x02, 0x01}, {0}},
        ExchangeCase{"SelectA1", {0x01, 0xFE, 0xFF}, {0x03, 0x02}, {1}},
        ExchangeCase{"SelectA2", {0x02, 0xFE, 0xFF}, {0x04, 0x03}, {2}},
        ExchangeCase{"SelectA3", {0x03, 0xFE, 0xFF}, {0xFF, 0x00}, {3}},
        ExchangeCase{"BackToA0", {0x03, 0x00, 0xFE, 0xFF}, {0x02, 0x01}, {0}},
        ExchangeCase{"ChannelByteAloneGetsNoReply", {0x00, 0x01, 0x02, 0x03}, {}, {}},
        ExchangeCase{"FourChannelRound",
                     {0x00, 0xFE, 0xFF, 0x01, 0xFE, 0xFF, 0x02, 0xFE, 0xFF, 0x03, 0xFE, 0xFF},
                     {0x02, 0x01, 0x03, 0x02, 0x04, 0x03, 0xFF, 0x00},
                     {0, 1, 2, 3}},
        ExchangeCase{
            "EveryRequestConvertsAfresh", {0xFE, 0xFE, 0xFE}, {0x02, 0x02, 0x02}, {0, 0, 0}},
        ExchangeCase{"NextByteRepeatsHeldHigh",
                     {0x01, 0xFE, 0xFF, 0xFF, 0xFF},
                     {0x03, 0x02, 0x02, 0x02},
                     {1}},
        ExchangeCase{"NextByteBeforeAnyRequestIsZero", {0xFF}, {0x00}, {}},
        ExchangeCase{"SelectionAfterRequestKeepsThatReadingsHigh",
                     {0x02, 0xFE, 0x00, 0xFF},
                     {0x04, 0x03},
                     {2}},
        ExchangeCase{"OtherBytesIgnored",
                     {0x04, 0x05, 0x0D, 0x11, 0x13, 0x30, 0x31, 0x7F, 0x80, 0xFD},
                     {},
                     {}},
        ExchangeCase{
            "IgnoredBytesLeaveSelectionAlone", {0x02, 0x04, 0x32, 0xFD, 0xFE}, {0x04}, {2}},
        ExchangeCase{"DigitCharactersAreNotChannels", {0x31, 0xFE}, {0x02}, {0}}),
    [](const testing::TestParamInfo<ExchangeCase> &info) { return info.param.name; });

TEST(BoardProtocol, NextByteAnswersTheHeldReadingAfterTheInputChanged)
{
    ScriptedBoard board;
    EXPECT_EQ(board.Feed({0xFE}), std::vector<std::uint8_t>{0x02});
    // The held reading is 0x0102, so 0xFF must still give 0x01; a fresh conversion would give
    // 0x03.
    board.readings[0] = 0x03FF;
    EXPECT_EQ(board.Feed({0xFF}), std::vector<std::uint8_t>{0x01});
    // The extra parentheses stop the preprocessor from splitting the braced list at its comma into
    // another macro argument.
    EXPECT_EQ(board.Feed({0xFE, 0xFF}), (std::vector<std::uint8_t>{0xFF, 0x03}));
}

TEST(BoardProtocol, SelectionIsRoutedAtOnceSoTheInputSettlesBeforeTheRequest)
{
    ScriptedBoard board;
    EXPECT_TRUE(board.Feed({0x02, 0x04, 0x00, 0x03}).empty());
    // 0x04 is not a channel byte and leaves no entry between 2 and 0.
    EXPECT_EQ(board.routedInputs, (std::vector<int>{2, 0, 3}));
    EXPECT_TRUE(board.convertedInputs.empty());
}

TEST(BoardProtocol, SelectionIsRememberedAndReported)
{
    BoardProtocol protocol;
    EXPECT_EQ(protocol.Input(), 0);
    // Receive returns the step and its value instead of calling back, so this test needs no route
    // or convert function.
    const BoardAction action = protocol.Receive(0x03);
    EXPECT_EQ(action.step, BoardStep::SelectInput);
    EXPECT_EQ(action.value, 3);
    EXPECT_EQ(protocol.Input(), 3);
}

TEST(ByteRing, KeepsOrderAndDropsWhatDoesNotFit)
{
    ByteRing<4> ring; // holds three bytes
    EXPECT_TRUE(ring.Empty());
    EXPECT_TRUE(ring.Push(1));
    EXPECT_TRUE(ring.Push(2));
    EXPECT_TRUE(ring.Push(3));
    // The refused byte is the new one: draining the ring below still gives 1, 2, 3.
    EXPECT_FALSE(ring.Push(4));
    std::uint8_t byte = 0;
    std::vector<std::uint8_t> out;
    while (ring.Pop(byte))
        out.push_back(byte);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(ring.Empty());
}

TEST(ByteRing, WrapsAroundManyTimes)
{
    ByteRing<8> ring;
    std::uint8_t byte = 0;
    // Passes 2000 bytes through with at most two queued. The casts wrap at 256, so i = 255 pushes
    // 255 and then 0. A failed push or pop ends the test at once, since later comparisons would be
    // out of step.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(ring.Push(static_cast<std::uint8_t>(i)));
        ASSERT_TRUE(ring.Push(static_cast<std::uint8_t>(i + 1)));
        ASSERT_TRUE(ring.Pop(byte));
        EXPECT_EQ(byte, static_cast<std::uint8_t>(i));
        ASSERT_TRUE(ring.Pop(byte));
        EXPECT_EQ(byte, static_cast<std::uint8_t>(i + 1));
    }
    EXPECT_FALSE(ring.Pop(byte));
}

} // namespace
