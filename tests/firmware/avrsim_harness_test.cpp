// The harness as a program: its command line, its link and its exit.
#include "firmware/avrsim/avrsim_options.h"
#include "tests/firmware/support/avrsim_process.h"
#include "tests/firmware/support/terminal_client.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace std::chrono_literals;

struct VoltageLineCase {
    std::string name;
    std::string text;
    std::optional<avrsim::InputVoltage> expected;
};

void PrintTo(const VoltageLineCase &c, std::ostream *os)
{
    *os << c.name;
}

class InputVoltageText : public testing::TestWithParam<VoltageLineCase>
{
};

TEST_P(InputVoltageText, Parses)
{
    const VoltageLineCase &c = GetParam();
    const auto parsed = avrsim::ParseInputVoltage(c.text);
    // Must stop the test on a mismatch: the lines below read c.expected whenever parsed holds a
    // value.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->input, c.expected->input);
        EXPECT_EQ(parsed->millivolts, c.expected->millivolts);
    }
}

// The bounds are tried from both sides: inputs 0 to 7, and millivolts up to 65535, the most 16
// bits hold. Blanks and a carriage return round the numbers are accepted, but 25x must not pass as
// 25, and the twenty nines must fail rather than wrap.
INSTANTIATE_TEST_SUITE_P(
    Table, InputVoltageText,
    testing::Values(VoltageLineCase{"Plain", "0=2500", avrsim::InputVoltage{0, 2500}},
                    VoltageLineCase{"LastInput", "7=0", avrsim::InputVoltage{7, 0}},
                    VoltageLineCase{"Blanks", " 3 = 5000\r", avrsim::InputVoltage{3, 5000}},
                    VoltageLineCase{"Largest", "1=65535", avrsim::InputVoltage{1, 65535}},
                    VoltageLineCase{"InputOutOfRange", "8=100", std::nullopt},
                    VoltageLineCase{"VoltageTooLarge", "1=65536", std::nullopt},
                    VoltageLineCase{"Negative", "1=-5", std::nullopt},
                    VoltageLineCase{"NoEquals", "12500", std::nullopt},
                    VoltageLineCase{"Empty", "", std::nullopt},
                    VoltageLineCase{"Trailing", "1=25x", std::nullopt},
                    VoltageLineCase{"Decimal", "1=2.5", std::nullopt},
                    VoltageLineCase{"Huge", "1=99999999999999999999", std::nullopt}),
    [](const testing::TestParamInfo<VoltageLineCase> &info) { return info.param.name; });

TEST(AvrsimOptions, ReadsEveryOption)
{
    // --mv comes in both spellings; in --mv=2=300 only the first equals sign ends the option name,
    // leaving 2=300 as its value.
    const auto parsed = avrsim::ParseOptions({"--elf", "a.elf", "--mv", "0=100", "--mv=2=300",
                                              "--link", "/x/y", "--vcc", "3300", "--verbose"},
                                             "default.elf");
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.elfPath, "a.elf");
    ASSERT_EQ(parsed.options.inputs.size(), 2u);
    EXPECT_EQ(parsed.options.inputs[1].input, 2);
    EXPECT_EQ(parsed.options.inputs[1].millivolts, 300u);
    EXPECT_EQ(parsed.options.linkPath, "/x/y");
    EXPECT_EQ(parsed.options.supplyMillivolts, 3300u);
    EXPECT_EQ(parsed.options.verbosity, 1);
    EXPECT_EQ(avrsim::ParseOptions({}, "default.elf").options.elfPath, "default.elf");
}

TEST(AvrsimOptions, RefusesWhatItDoesNotUnderstand)
{
    for (const std::vector<std::string> &arguments : std::vector<std::vector<std::string>>{
             {"--mv", "9=1"}, {"--mv"}, {"--bogus"}, {"--vcc", "12"}, {"extra"}}) {
        EXPECT_NE(avrsim::ParseOptions(arguments, "default.elf").error, "") << arguments[0];
    }
    // Without --elf the default path is used, so an empty default leaves no program to load.
    EXPECT_NE(avrsim::ParseOptions({}, "").error, "");
}

class AvrsimProgram : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time from sharing a
        // link.
        linkPath = std::filesystem::temp_directory_path() /
                   ("avrsim-test-link-" + std::to_string(getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove(linkPath);
    }
    void TearDown() override { std::filesystem::remove(linkPath); }

    std::filesystem::path linkPath;
};

TEST_F(AvrsimProgram, LinkLeadsToTheTerminalAndGoesAwayOnExit)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        firmware_test::AvrsimProcess harness({"--link", linkPath.string(), "--mv", "0=5000"});
        ASSERT_TRUE(std::filesystem::is_symlink(linkPath));
        EXPECT_EQ(std::filesystem::read_symlink(linkPath), harness.TerminalPath());
        {
            firmware_test::TerminalClient client(linkPath.string());
            client.Send({0xFE, 0xFF});
            // Input 0 is at 5000 mV, full scale, so the reading is 1023 = 0x03FF, sent low byte
            // first.
            EXPECT_EQ(client.Receive(2, 10s), (std::vector<std::uint8_t>{0xFF, 0x03}));
        }
        EXPECT_EQ(harness.Stop(signal), 0);
        // symlink_status looks at the link itself; following it would report a leftover link as
        // missing once the terminal is gone.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(linkPath)));
    }
}

TEST_F(AvrsimProgram, ReplacesAStaleLinkButNoOtherFile)
{
    std::filesystem::create_symlink("/nonexistent-terminal", linkPath);
    {
        firmware_test::AvrsimProcess harness({"--link", linkPath.string()});
        EXPECT_EQ(std::filesystem::read_symlink(linkPath), harness.TerminalPath());
    }
    // The path must be free here, or the stream below would write through a link instead of making
    // a regular file.
    std::filesystem::remove(linkPath);
    {
        std::ofstream(linkPath) << "not a link";
    }
    EXPECT_THROW(firmware_test::AvrsimProcess({"--link", linkPath.string()}), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_regular_file(linkPath));
}

TEST_F(AvrsimProgram, SkipsBadControlLinesAndOutlivesTheirEnd)
{
    firmware_test::AvrsimProcess harness({"--mv", "0=5000"});
    firmware_test::TerminalClient client(harness.TerminalPath());
    // Nonsense and an overlong line (whose start would read as "1=0") are skipped; the good
    // lines after them count as soon as the harness acknowledges them.
    harness.WriteControl("bogus\n1=" + std::string(10000, '0') + "\n1=x\n");
    ASSERT_TRUE(harness.SetInputMillivolts(0, 2498));
    ASSERT_TRUE(harness.SetInputMillivolts(1, 1000));
    client.Send({0xFE, 0xFF});
    // 2498 * 1024 / 5000 is 511.6, cut to 511 = 0x01FF; the 5000 mV from the command line would
    // have given FF 03.
    EXPECT_EQ(client.Receive(2, 10s), (std::vector<std::uint8_t>{0xFF, 0x01}));
    // The leading byte picks input 1: 1000 * 1024 / 5000 is 204.8, cut to 204 = 0x00CC. The
    // request after the control input closes names input 0 again.
    client.Send({0x01, 0xFE, 0xFF});
    EXPECT_EQ(client.Receive(2, 10s), (std::vector<std::uint8_t>{0xCC, 0x00}));

    // End of input on the control side must neither end the harness nor change voltages already
    // set, so input 0 still reads 0x01FF.
    harness.CloseControl();
    client.Send({0x00, 0xFE, 0xFF});
    EXPECT_EQ(client.Receive(2, 10s), (std::vector<std::uint8_t>{0xFF, 0x01}));
    EXPECT_EQ(harness.Stop(SIGTERM), 0);
}

TEST_F(AvrsimProgram, LogsEveryByteOfTheLineInOrder)
{
    // No link is made here; linkPath only lends its unique name. TearDown does not know this file,
    // so the test removes it itself.
    const std::filesystem::path log = linkPath.string() + ".log";
    {
        firmware_test::AvrsimProcess harness({"--log", log.string(), "--mv", "1=5000"});
        firmware_test::TerminalClient client(harness.TerminalPath());
        client.Send({0x01, 0xFE, 0x42, 0xFF});
        ASSERT_EQ(client.Receive(2, 10s), (std::vector<std::uint8_t>{0xFF, 0x03}));
        EXPECT_EQ(harness.Stop(SIGTERM), 0);
    }
    std::ifstream in(log);
    std::vector<std::string> received;
    std::vector<std::string> sent;
    double ms = 0;
    std::string direction;
    std::string byte;
    // Each log line is a time, a direction and a byte in hex. The directions are checked apart, so
    // how they interleave does not matter.
    while (in >> ms >> direction >> byte)
        (direction == "rx" ? received : sent).push_back(byte);
    EXPECT_EQ(received, (std::vector<std::string>{"01", "FE", "42", "FF"}));
    EXPECT_EQ(sent, (std::vector<std::string>{"FF", "03"}));
    std::filesystem::remove(log);
}

// Walks the status file word by word until VmRSS:, whose number is in kB; gives -1 if the file or
// the entry is not there, as after the process has ended.
long ResidentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        long value = 0;
        // The number is read only after the key matches: trying to read an ordinary word as a
        // number would leave the stream failed and end the loop.
        if (key == "VmRSS:" && status >> value)
            return value;
    }
    return -1;
}

TEST_F(AvrsimProgram, FloodIsHeldBackInTheTerminalNotHoarded)
{
    firmware_test::AvrsimProcess harness({"--mv", "0=5000"});
    firmware_test::TerminalClient client(harness.TerminalPath());
    const long before = ResidentKilobytes(harness.Pid());
    ASSERT_GT(before, 0);

    // Far more than the chip can take in while we write: the harness stops reading once its
    // queue is full and the terminal then refuses more.
    const int flags = fcntl(client.Fd(), F_GETFL);
    // Without O_NONBLOCK a write to the full terminal would block and the deadline would never be
    // looked at.
    fcntl(client.Fd(), F_SETFL, flags | O_NONBLOCK);
    const std::vector<std::uint8_t> noise(4096, 0x55);
    std::size_t accepted = 0;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = write(client.Fd(), noise.data(), noise.size());
        if (n > 0)
            accepted += std::size_t(n);
        else
            std::this_thread::sleep_for(10ms);
    }
    fcntl(client.Fd(), F_SETFL, flags);
    EXPECT_LT(accepted, 1u << 20);
#ifndef __SANITIZE_ADDRESS__ // AddressSanitizer holds freed memory back: its figure is its own
    // The limit is 4096 kB, or 4 MiB, four times the 1 MiB that the terminal may have accepted, so
    // it catches memory growing well beyond the bytes themselves.
    EXPECT_LT(ResidentKilobytes(harness.Pid()) - before, 4096);
#endif
    EXPECT_EQ(harness.Stop(SIGTERM), 0);
}

} // namespace
