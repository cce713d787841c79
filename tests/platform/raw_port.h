#pragma once

#include <QString>

#include <chrono>
#include <string>

// A plain POSIX client of a terminal, to test the simulated board without our component.
class RawPort
{
  public:
    explicit RawPort(const QString &path);
    ~RawPort();
    RawPort(const RawPort &) = delete;
    RawPort &operator=(const RawPort &) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    bool Write(const std::string &bytes);
    // Reads until count bytes came or the timeout ran out; returns what came.
    std::string Read(std::size_t count, std::chrono::milliseconds timeout);
    // How many received bytes wait unread in the terminal.
    std::size_t Pending() const;
    // Reads whatever comes within the given time.
    std::string ReadFor(std::chrono::milliseconds time);

  private:
    int fd_ = -1;
};
