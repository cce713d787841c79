#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// The board's side of the line in a thread of the benchmark: answers 0xFE with a low byte and
// 0xFF with a high byte, and times each turnaround, from the low byte handed to the terminal
// to the program's 0xFF read back.
class PtyPeer
{
  public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer &) = delete;
    PtyPeer &operator=(const PtyPeer &) = delete;

    bool Ok() const { return master_ >= 0; }
    const std::string &Path() const { return path_; }
    void Start();
    void Stop();
    // Valid after Stop.
    const std::vector<std::chrono::nanoseconds> &Turnarounds() const { return turnarounds_; }

  private:
    void run();

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::chrono::nanoseconds> turnarounds_;
};
