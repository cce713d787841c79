#pragma once

#include "boardsim/board.h"
#include "boardsim/options.h"
#include "posix_terminal/command_input.h"
#include "posix_terminal/raw_pseudo_terminal.h"
#include "posix_terminal/terminal_link.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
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
    static constexpr std::chrono::nanoseconds ByteTime{
        1'000'000'000LL * line_protocol::BitsPerByte / line_protocol::BitRate};
    static constexpr std::size_t MaxQueued = 65536; // output waiting for a reader that never reads

    explicit Simulator(const Options &options);
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Opens the terminal, the log and the link; false with a message on standard error when
    // one fails.
    bool Start();
    const std::string &Path() const { return terminal_->Path(); }
    // Runs until a stop signal or "quit" on stdin (true), or until the terminal or the wait
    // fails (false, with a message on standard error). Stop signals get through only while it
    // waits, with `waitMask`.
    template <typename StopRequested> bool Run(StopRequested stop, const sigset_t &waitMask)
    {
        while (!stop() && !quit_) {
            if (!Turn(waitMask))
                return false;
        }
        return true;
    }

  private:
    bool Turn(const sigset_t &waitMask);
    void readLine();
    double seconds(Clock::time_point t) const;
    void receive(const std::uint8_t *bytes, std::size_t n, Clock::time_point now);
    void take(std::uint8_t byte, Clock::time_point now);
    void queue(std::uint8_t byte, Clock::time_point due);
    Clock::time_point writeTime(Clock::time_point due) const;
    void sendDue(Clock::time_point now);
    void sendFlood();
    void startFlood(const std::string &count);
    void command(const std::string &line);
    std::optional<std::chrono::nanoseconds> timeout(Clock::time_point now) const;
    std::uint8_t nextGarbage();

    Options options_;
    Board board_;
    std::unique_ptr<posix_terminal::RawPseudoTerminal> terminal_;
    std::unique_ptr<posix_terminal::TerminalLink> link_;
    posix_terminal::CommandInput commands_;
    std::FILE *log_ = nullptr;
    bool quit_ = false;
    bool outputBlocked_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastSent_ = Clock::time_point::min();
    // Paced: when the stop bit of the last byte the meter wrote reaches the board.
    Clock::time_point lastReceived_ = Clock::time_point::min();
    Clock::time_point nextUnsolicited_ = Clock::time_point::max();
    std::deque<std::pair<Clock::time_point, std::uint8_t>> output_;
    unsigned long replies_ = 0;
    unsigned long long floodLeft_ = 0; // flood bytes still to send, ahead of any reply
    unsigned long long floodSent_ = 0;
    std::uint32_t garbageState_ = 0x9E3779B9u;
};

} // namespace boardsim
