#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace posix_terminal
{

// Command lines arriving on a descriptor (standard input), read without blocking the caller's
// loop: call Read() when poll() says the descriptor is ready. Each complete line goes to the
// handler without its line end ("\n" or "\r\n"). A line longer than `maxLength` is skipped
// whole (its start could read as a different command) and reported as a problem, as is a
// failing read; after the end of input or a failure, Fd() is -1 and nothing more is read.
class CommandInput
{
  public:
    using LineHandler = std::function<void(const std::string &line)>;
    using ProblemHandler = std::function<void(const std::string &problem)>;

    CommandInput(int fd, LineHandler onLine, ProblemHandler onProblem, std::size_t maxLength = 256);

    int Fd() const { return fd; }
    void Read();

  private:
    void Take(const char *bytes, std::size_t count);

    int fd = -1;
    LineHandler onLine;
    ProblemHandler onProblem;
    std::size_t maxLength = 0;
    std::string line;
    bool tooLong = false;
};

} // namespace posix_terminal
