// The fuzz checks as plain tests: every input kept in the corpus (seeds and whatever a fuzz run
// once found), then a fixed set of pseudo-random inputs, so the suite covers them without clang.
#include "core/reading.h"
#include "tests/fuzz/exchange_check.h"
#include "tests/fuzz/text_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace
{

using Check = CheckResult (*)(const std::uint8_t *, std::size_t);

struct Target {
    const char *name; // also the corpus folder
    Check check;
};

// Each row gets both parameterized tests, so a new one also needs a corpus folder of the same name
// with at least one input in it.
const Target Targets[] = {
    {"exchanges", CheckExchanges},
    {"volts_text", CheckVoltsText},
    {"indicator_layout", CheckIndicatorLayout},
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Target &t, std::ostream *os)
{
    *os << t.name;
}

class Replay : public testing::TestWithParam<Target>
{
};

TEST_P(Replay, CorpusAgreesWithTheReference)
{
    const std::filesystem::path folder = std::filesystem::path(FUZZ_CORPUS_DIR) / GetParam().name;
    // Stops here when the folder is missing, before directory_iterator would throw.
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    int inputs = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        // istreambuf_iterator keeps whitespace bytes, which a formatted istream_iterator would
        // skip.
        const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)),
                                             std::istreambuf_iterator<char>());
        // EXPECT rather than ASSERT, so one run lists every failing corpus file.
        EXPECT_EQ(GetParam().check(data.data(), data.size()).mismatch, "") << entry.path();
        ++inputs;
    }
    // An empty folder fails instead of passing without a check.
    EXPECT_GT(inputs, 0);
}

TEST_P(Replay, PseudoRandomInputsAgreeWithTheReference)
{
    // The standard fixes mt19937's sequence for a given seed, so "input n" in a failure message
    // names the same bytes on every run.
    std::mt19937 random(20261216);
    std::size_t events = 0;
    for (int n = 0; n < 20000; ++n) {
        // Lengths run from 1 to 64.
        std::vector<std::uint8_t> data(1 + random() % 64);
        for (auto &b : data)
            b = static_cast<std::uint8_t>(random());
        const CheckResult result = GetParam().check(data.data(), data.size());
        ASSERT_EQ(result.mismatch, "") << "input " << n;
        events += result.events;
    }
    RecordProperty("events", int(events));
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, testing::ValuesIn(Targets),
                         [](const auto &info) { return std::string(info.param.name); });

// Every reading the board can send, in both separators.
TEST(ReplayVoltsText, EveryReadingAgreesWithTheReference)
{
    // Covers every pair of high and low byte: 0x1234 is passed as 0x12 and 0x34.
    for (int reading = 0; reading < 65536; ++reading) {
        const float volts = core::ReadingToVolts(reading >> 8, reading & 0xFF);
        std::uint8_t data[5];
        std::memcpy(data, &volts, 4);
        for (const std::uint8_t separator : {0, 1}) {
            // CheckVoltsText takes an even byte as a point and an odd one as a comma.
            data[4] = separator;
            ASSERT_EQ(CheckVoltsText(data, sizeof data).mismatch, "") << "reading " << reading;
        }
    }
}

} // namespace
