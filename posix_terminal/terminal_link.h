#pragma once

#include <string>

namespace posix_terminal
{

// A symbolic link to a terminal under a fixed name (a port name for the meters). On
// destruction it is removed, but only while it still points at our terminal: another program
// may have taken the name meanwhile.
class TerminalLink
{
  public:
    // Replaces an existing symbolic link; refuses to replace anything else. Throws
    // std::system_error on failure.
    TerminalLink(std::string linkPath, std::string target);
    ~TerminalLink();
    TerminalLink(const TerminalLink &) = delete;
    TerminalLink &operator=(const TerminalLink &) = delete;

  private:
    std::string linkPath;
    std::string target;
};

} // namespace posix_terminal
