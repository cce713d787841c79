/*
 * Runs the avrsim harness as a child process and talks to it over two pipes: voltage settings go
 * to its stdin, and its stdout gives first the terminal path, later the acknowledgements. The
 * constructor returns only once the path has been read. Output read beyond the current line waits
 * in pendingOutput for the next ReadLine call. Stop reaps the child and sets pid to -1, so a later
 * Stop does nothing.
 */
#include "tests/firmware/support/avrsim_process.h"

#include "firmware/avrsim/avrsim_options.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace firmware_test
{

namespace
{

constexpr std::chrono::seconds StartTimeout{20};
constexpr unsigned ReferenceMillivolts = 5000;

// The next whole line of the harness's stdout, reading into `pending` as needed and waiting at
// most `timeout` in all; nothing when the time ran out or the harness closed its stdout.
std::optional<std::string> ReadLine(int fd, std::string &pending, std::chrono::milliseconds timeout)
{
    // One deadline covers all reads, so output arriving in small pieces cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Buffered text is checked before the clock, so a complete line already in `pending` is
        // returned even with a zero timeout.
        if (const auto end = pending.find('\n'); end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the deadline decides
        // whether to go on.
        if (poll(&p, 1, int(left.count())) <= 0)
            continue;
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        // One read may bring part of a line or several: after "a\nb" the caller gets "a", and "b"
        // stays for the next call.
        pending.append(buffer, std::size_t(got));
    }
}

} // namespace

std::string AvrsimProcess::HarnessPath()
{
    return AVRSIM_PATH;
}
std::string AvrsimProcess::FirmwarePath()
{
    return FIRMWARE_ELF;
}
std::string AvrsimProcess::BusyPollFirmwarePath()
{
    return BUSY_POLL_ELF;
}
std::string AvrsimProcess::TimerFirmwarePath()
{
    return TIMER_BOARD_ELF;
}

AvrsimProcess::AvrsimProcess(const std::vector<std::string> &arguments, const std::string &firmware)
{
    std::vector<std::string> all{HarnessPath(), "--elf", firmware};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // These pointers refer into the strings of `all`, which must stay unchanged until execv has
    // used them.
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int toChild[2];
    int fromChild[2];
    // Close-on-exec keeps the original pipe ends out of the harness. The copies dup2 makes on
    // stdin and stdout do not carry the flag and so survive execv.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process; the parent then sees stdout close and throws.
        _exit(127);
    }
    close(toChild[0]);
    // While the parent held this write end, reading would never report end of file after the child
    // died.
    close(fromChild[1]);
    controlFd = toChild[1];
    outputFd = fromChild[0];
    try {
        const auto path = ReadLine(outputFd, pendingOutput, StartTimeout);
        if (!path)
            throw std::runtime_error("avrsim printed no terminal path");
        terminalPath = *path;
    } catch (...) {
        // The destructor does not run when a constructor throws, so the child and both descriptors
        // are released here.
        Stop(SIGKILL);
        close(controlFd);
        close(outputFd);
        throw;
    }
}

AvrsimProcess::~AvrsimProcess()
{
    if (pid > 0)
        Stop(SIGTERM);
    if (controlFd >= 0)
        close(controlFd);
    if (outputFd >= 0)
        close(outputFd);
}

// Lines other than the exact acknowledgement are dropped. Returns false when the time runs out or
// stdout closes; a failed write throws instead.
bool AvrsimProcess::SetInputMillivolts(int input, unsigned millivolts,
                                       std::chrono::milliseconds timeout)
{
    WriteControl(std::to_string(input) + "=" + std::to_string(millivolts) + "\n");
    const std::string acknowledgement =
        avrsim::InputSetLine(avrsim::InputVoltage{input, millivolts});
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Clamped to zero once the deadline has passed, which still lets lines already buffered be
        // checked.
        const auto line = ReadLine(outputFd, pendingOutput, std::max(left, decltype(left){0}));
        if (!line)
            return false;
        if (*line == acknowledgement)
            return true;
    }
}

void AvrsimProcess::WriteControl(const std::string &text)
{
    // write may accept only part of the text, so each round continues after the bytes already
    // taken.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(controlFd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("cannot write to avrsim's control input");
        done += std::size_t(n);
    }
}

void AvrsimProcess::CloseControl()
{
    if (controlFd >= 0)
        close(controlFd);
    // Keeps the destructor from closing the same number again, which may belong to another file by
    // then.
    controlFd = -1;
}

// Returns the exit status, or 128 plus the signal number if a signal ended the child, such as 137
// for SIGKILL. The result is -1 when there is no child or it outlived the timeout.
int AvrsimProcess::Stop(int signal, std::chrono::milliseconds timeout)
{
    if (pid <= 0)
        return -1;
    kill(pid, signal);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        // Polling without blocking lets the loop enforce its deadline.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            pid = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

// The names become GoogleTest parameter names, so they must be unique and hold only letters,
// digits and underscores.
std::vector<FirmwareCase> AllFirmwares()
{
    return {{"BoardFirmware", AvrsimProcess::FirmwarePath()},
            {"BusyPolling", AvrsimProcess::BusyPollFirmwarePath()},
            {"ArduinoTimers", AvrsimProcess::TimerFirmwarePath()}};
}

void PrintTo(const FirmwareCase &firmware, std::ostream *os)
{
    *os << firmware.name;
}

unsigned SimulatedReading(unsigned millivolts)
{
    // Multiplies before the integer division to keep precision: 2498 gives 2555454 / 5000 = 511.
    // An input of 6000 works out to 1227 and is capped at 1023.
    return std::min(1023u, millivolts * 1023u / ReferenceMillivolts);
}

} // namespace firmware_test
