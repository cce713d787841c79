#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace firmware_test
{

// The meter's end of the line, as a plain raw-mode client of a pseudo-terminal.
class TerminalClient
{
  public:
    explicit TerminalClient(const std::string &path); // throws std::runtime_error
    ~TerminalClient();
    TerminalClient(const TerminalClient &) = delete;
    TerminalClient &operator=(const TerminalClient &) = delete;

    void Send(const std::vector<std::uint8_t> &bytes);
    // Waits until `count` bytes came or `timeout` passed; returns what came.
    std::vector<std::uint8_t> Receive(std::size_t count, std::chrono::milliseconds timeout);
    // Everything that comes within `duration`.
    std::vector<std::uint8_t> ReceiveFor(std::chrono::milliseconds duration);
    int Fd() const { return fd; }

  private:
    int fd = -1;
};

} // namespace firmware_test
