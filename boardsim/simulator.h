#pragma once

#include "board.h"
#include "options.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>

namespace boardsim
{

// The board on a pseudo-terminal: reads what the meter sends, answers as the board would, and
// sleeps in poll() whenever nothing is due, so an idle simulator costs no CPU.
class Simulator
{
  public:
    using Clock = std::chrono::steady_clock;
    // One byte on a 9600 bit/s line: start bit, 8 data bits, stop bit.
    static constexpr std::chrono::nanoseconds ByteTime{10'000'000'000 / 9600};
    static constexpr std::size_t MaxQueued = 65536; // output waiting for a reader that never reads

    explicit Simulator(const Options &options);
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Opens the terminal; false with a message on standard error when that fails.
    bool Start();
    const std::string &Path() const { return path_; }
    // Runs until stop becomes true (set by a signal handler) or "quit" comes on stdin.
    void Run(const volatile std::sig_atomic_t &stop);

  private:
    double seconds(Clock::time_point t) const;
    void receive(const std::uint8_t *bytes, std::size_t n, Clock::time_point now);
    void queue(std::uint8_t byte, Clock::time_point due);
    void sendDue(Clock::time_point now);
    void sendFlood();
    void startFlood(const std::string &count);
    void readCommands();
    void command(const std::string &line);
    std::optional<std::chrono::nanoseconds> timeout(Clock::time_point now) const;
    std::uint8_t nextGarbage();

    Options options_;
    Board board_;
    int master_ = -1;
    int slave_ = -1; // kept open so the terminal stays raw between clients
    std::string path_;
    std::FILE *log_ = nullptr;
    bool linked_ = false;
    bool stdinOpen_ = true;
    bool quit_ = false;
    bool outputBlocked_ = false;
    std::string stdinLine_;
    sigset_t waitMask_{}; // the signal mask while waiting: stop signals let through
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastSent_ = Clock::time_point::min();
    Clock::time_point nextUnsolicited_ = Clock::time_point::max();
    std::deque<std::pair<Clock::time_point, std::uint8_t>> output_;
    unsigned long replies_ = 0;
    unsigned long long floodLeft_ = 0; // flood bytes still to send, ahead of any reply
    unsigned long long floodSent_ = 0;
    std::uint32_t garbageState_ = 0x9E3779B9u;
};

} // namespace boardsim
