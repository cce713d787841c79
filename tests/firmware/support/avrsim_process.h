#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace firmware_test
{

// The avrsim harness running the board's firmware as a child process: started with the built
// ELF, its pseudo-terminal path taken from the first line it prints, stopped on destruction.
class AvrsimProcess
{
  public:
    // Extra arguments after `--elf <firmware>`, e.g. {"--mv", "0=2500"}; the board's own
    // firmware unless another is named. Throws std::runtime_error when the harness cannot be
    // started or prints no path.
    explicit AvrsimProcess(const std::vector<std::string> &arguments = {},
                           const std::string &firmware = FirmwarePath());
    ~AvrsimProcess();
    AvrsimProcess(const AvrsimProcess &) = delete;
    AvrsimProcess &operator=(const AvrsimProcess &) = delete;

    const std::string &TerminalPath() const { return terminalPath; }
    pid_t Pid() const { return pid; }

    // Sets a converter input while running (a control line on the harness's stdin) and waits
    // until the harness acknowledges it: every conversion started afterwards reads the new
    // voltage. False when no acknowledgement came within `timeout`.
    [[nodiscard]] bool
    SetInputMillivolts(int input, unsigned millivolts,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Writes raw text to the harness's stdin; CloseControl ends that input.
    void WriteControl(const std::string &text);
    void CloseControl();

    // Sends `signal` and waits for the exit: the exit code, 128 + signal when killed by one,
    // or -1 when it did not end within `timeout` (it is then killed).
    int Stop(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    static std::string HarnessPath();
    static std::string FirmwarePath();
    // Test firmwares answering the same protocol: one that never sleeps and polls the serial
    // port, and the board's sketch with timers 1 and 2 running as the Arduino core starts them.
    static std::string BusyPollFirmwarePath();
    static std::string TimerFirmwarePath();

  private:
    pid_t pid = -1;
    int controlFd = -1;
    int outputFd = -1;
    std::string terminalPath;
    std::string pendingOutput; // stdout read past the last whole line
};

// A firmware the harness runs in the tests: the board's own, and the two test firmwares.
struct FirmwareCase {
    std::string name; // a test name part: "BoardFirmware", "BusyPolling", "ArduinoTimers"
    std::string path;
};
std::vector<FirmwareCase> AllFirmwares();
void PrintTo(const FirmwareCase &firmware, std::ostream *os);

// The simulated converter's reading for an input voltage at a 5000 mV reference: simavr
// takes mV * 1023 / Vref, whole counts, at most 1023.
unsigned SimulatedReading(unsigned millivolts);

} // namespace firmware_test
