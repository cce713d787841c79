/*
 * Tests the pieces that a program behind a simulated terminal is built from: option parsing, line
 * input, waiting for input, a raw pseudo terminal and the link that names it. The tests use real
 * pipes, terminals and links in the temporary directory, so the kernel's own results and errors
 * are what the code meets. Input is pushed by explicit Read() calls, and its lines and problems
 * are collected through callbacks. The link tests rely on scopes, since the link is taken away
 * when its object is destroyed.
 */
#include "posix_terminal/command_input.h"
#include "posix_terminal/input_wait.h"
#include "posix_terminal/option_reader.h"
#include "posix_terminal/raw_pseudo_terminal.h"
#include "posix_terminal/terminal_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using posix_terminal::CommandInput;

TEST(OptionReader, TakesValuesJoinedOrSeparate)
{
    posix_terminal::OptionReader reader({"--a=1", "--b", "2", "-v", "--c=", "x=y", "--d"});
    std::vector<std::string> seen;
    while (const auto name = reader.Next()) {
        seen.push_back(*name);
        // Asking for a value is what makes the reader take "2" as belonging to "--b"; it does not
        // come back as a name. "--c=" has an empty value, while "--d" at the end has none.
        if (*name != "-v" && *name != "x=y") {
            const auto value = reader.Value();
            seen.push_back(value ? "[" + *value + "]" : "none");
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"--a", "[1]", "--b", "[2]", "-v", "--c", "[]", "x=y",
                                              "--d", "none"}));
}

// Command lines through a pipe, as they come on standard input.
class CommandLines : public testing::Test
{
  protected:
    // Non-blocking, so that a Read() on an empty pipe returns instead of hanging the test.
    void SetUp() override { ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0); }
    void TearDown() override
    {
        close(ends[0]);
        // A test may have closed the writing end already, to signal the end of input, and marks
        // that with -1.
        if (ends[1] >= 0)
            close(ends[1]);
    }
    void Write(const std::string &text)
    {
        ASSERT_EQ(write(ends[1], text.data(), text.size()), ssize_t(text.size()));
    }

    int ends[2] = {-1, -1};
    std::vector<std::string> lines;
    std::vector<std::string> problems;
    // Starts without a descriptor because members are built before SetUp() makes the pipe; each
    // test assigns an input with a real one.
    CommandInput input{-1, [this](const std::string &line) { lines.push_back(line); },
                       [this](const std::string &problem) { problems.push_back(problem); }, 8};
};

TEST_F(CommandLines, SplitsLinesSkipsOverlongOnesAndEndsWithTheInput)
{
    input = CommandInput(
        ends[0], [this](const std::string &line) { lines.push_back(line); },
        [this](const std::string &problem) { problems.push_back(problem); }, 8);
    // An overlong line is skipped whole: its first 8 characters "1=000000" must not count.
    Write("0=5\r\n1=0000000000\n2=");
    input.Read();
    // Completes the "2=" kept from the first read to "2=7". The second newline makes an empty
    // line, which is delivered as well.
    Write("7\n\n");
    input.Read();
    EXPECT_EQ(lines, (std::vector<std::string>{"0=5", "2=7", ""}));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("longer than 8"), std::string::npos) << problems[0];

    input.Read(); // nothing there: no end yet
    EXPECT_EQ(input.Fd(), ends[0]);
    // With the only writing end closed, read() returns 0 rather than EAGAIN, which is how the end
    // differs from a pause.
    close(ends[1]);
    ends[1] = -1;
    input.Read();
    EXPECT_EQ(input.Fd(), -1);
    EXPECT_EQ(problems.size(), 1u); // the end of input is no problem
}

TEST_F(CommandLines, AFailingReadIsReportedAndEndsTheInput)
{
    const int directory = open("/", O_RDONLY | O_CLOEXEC); // read() fails with EISDIR
    ASSERT_GE(directory, 0);
    input = CommandInput(
        directory, [this](const std::string &line) { lines.push_back(line); },
        [this](const std::string &problem) { problems.push_back(problem); });
    input.Read();
    close(directory);
    EXPECT_EQ(input.Fd(), -1);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(std::strerror(EISDIR)), std::string::npos) << problems[0];
}

TEST(WaitForInput, ReportsFailuresInsteadOfTimingOut)
{
    // Aligned and not null, but no memory is mapped there, so poll() itself fails.
    pollfd *nowhere = reinterpret_cast<pollfd *>(alignof(pollfd)); // the kernel refuses it
    EXPECT_THROW(posix_terminal::WaitForInput(std::span(nowhere, 1), 10ms), std::system_error);
    pollfd none{-1, POLLIN, 0}; // ignored by poll(): a plain time-out
    EXPECT_EQ(posix_terminal::WaitForInput(std::span(&none, 1), 1ms), 0);
}

// Bytes a cooked terminal would swallow or change, both ways through the terminal.
TEST(RawPseudoTerminal, PassesEveryByteUnchanged)
{
    posix_terminal::RawPseudoTerminal terminal;
    const int client = open(terminal.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(client, 0);
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    // Writes all bytes at one end and gathers them at the other, in as many pieces as they come.
    // If nothing arrives for 5 s it returns what it has, and the comparison fails instead of the
    // test hanging.
    const auto pass = [](int from, int to, const std::string &bytes) {
        EXPECT_EQ(write(from, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        std::string got;
        while (got.size() < bytes.size()) {
            pollfd p{to, POLLIN, 0};
            if (posix_terminal::WaitForInput(std::span(&p, 1), 5s) <= 0)
                break;
            char buffer[512];
            const ssize_t n = read(to, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, std::size_t(n));
        }
        return got;
    };
    // Both directions are needed: a terminal treats input to the client and output from it by
    // separate settings.
    EXPECT_EQ(pass(terminal.MasterFd(), client, all), all);
    EXPECT_EQ(pass(client, terminal.MasterFd(), all), all);
    close(client);
    terminal.Close();
    EXPECT_EQ(terminal.MasterFd(), -1);
}

class TerminalLinks : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The process id keeps test runs going on at the same time from sharing a link.
        link = std::filesystem::temp_directory_path() /
               ("posix-terminal-link-" + std::to_string(getpid()));
        // Clears what an earlier run with the same id may have left; a missing file is no error
        // here.
        std::filesystem::remove(link);
    }
    void TearDown() override { std::filesystem::remove(link); }
    std::filesystem::path link;
};

TEST_F(TerminalLinks, ReplaceAStaleLinkAndGoAwayWithUs)
{
    std::filesystem::create_symlink("/nonexistent-terminal", link);
    {
        posix_terminal::TerminalLink made(link.string(), "/dev/pts/ours");
        EXPECT_EQ(std::filesystem::read_symlink(link), "/dev/pts/ours");
    }
    // symlink_status() looks at the link itself. Following it would find no target and report
    // false even if the link were still there.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST_F(TerminalLinks, LeaveALinkSomeoneElseTookMeanwhile)
{
    {
        posix_terminal::TerminalLink made(link.string(), "/dev/pts/ours");
        // Swaps the link while its maker is still alive, so the destructor meets a target that it
        // did not set.
        std::filesystem::remove(link);
        std::filesystem::create_symlink("/dev/pts/theirs", link);
    }
    EXPECT_EQ(std::filesystem::read_symlink(link), "/dev/pts/theirs");
}

TEST_F(TerminalLinks, NeverReplaceAnythingButALink)
{
    // The temporary stream closes at the end of this statement, so the file exists before the link
    // is tried.
    std::ofstream(link) << "not a link";
    EXPECT_THROW(posix_terminal::TerminalLink(link.string(), "/dev/pts/ours"), std::system_error);
    EXPECT_TRUE(std::filesystem::is_regular_file(link));
    // Here nothing is in the way, but the directory is missing: failing to create the link throws
    // too.
    EXPECT_THROW(posix_terminal::TerminalLink("/nonexistent-dir/link", "/dev/pts/ours"),
                 std::system_error);
}

} // namespace
