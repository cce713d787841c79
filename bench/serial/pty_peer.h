#pragma once

#include "firmware/voltmeter_board/board_protocol.h"
#include "posix_terminal/raw_pseudo_terminal.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// The board's side of the line in a thread of the benchmark, answered by the firmware's own
// protocol logic with every input at reading 0x02A7. Times each turnaround, from the low byte
// handed to the terminal to the program's 0xFF read back.
class PtyPeer
{
  public:
    PtyPeer() = default; // throws std::system_error without a pseudo-terminal
    ~PtyPeer();
    PtyPeer(const PtyPeer &) = delete;
    PtyPeer &operator=(const PtyPeer &) = delete;

    static constexpr std::uint16_t Reading = 0x02A7;

    const std::string &Path() const { return terminal_.Path(); }
    void Start();
    void Stop();
    // Valid after Stop.
    const std::vector<std::chrono::nanoseconds> &Turnarounds() const { return turnarounds_; }

  private:
    void run();

    posix_terminal::RawPseudoTerminal terminal_;
    BoardProtocol protocol_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::chrono::nanoseconds> turnarounds_;
};
