/*
 * Splits the bytes read from a descriptor into lines and hands each to a handler. Read() makes one
 * read per call and passes the chunk to Take(), which keeps an unfinished line in its members
 * until a later chunk brings the newline.
 */
#include "posix_terminal/command_input.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace posix_terminal
{

CommandInput::CommandInput(int fd_, LineHandler onLine_, ProblemHandler onProblem_,
                           std::size_t maxLength_)
    : fd(fd_), onLine(std::move(onLine_)), onProblem(std::move(onProblem_)), maxLength(maxLength_)
{
}

void CommandInput::Read()
{
    if (fd < 0)
        return;
    char buffer[512];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        Take(buffer, std::size_t(got));
        return;
    }
    // An interrupted read or one with nothing to fetch is no failure; the descriptor stays in use.
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got < 0)
        onProblem(std::string("commands are no longer read: standard input failed: ") +
                  std::strerror(errno));
    fd = -1; // the end of input: carry on without commands
}

void CommandInput::Take(const char *bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] != '\n') {
            // A carriage return counts towards maxLength: with 4, "stop" ended by CR LF is
            // reported as too long, while "stop" ended by LF is passed on.
            if (line.size() < maxLength)
                line += bytes[i];
            else
                tooLong = true;
            continue;
        }
        if (tooLong) {
            onProblem("ignored a command line longer than " + std::to_string(maxLength) +
                      " characters");
        } else {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            onLine(line);
        }
        line.clear();
        tooLong = false;
    }
}

} // namespace posix_terminal
