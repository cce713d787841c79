#pragma once

#include <string>

namespace avrsim
{

// A pseudo-terminal in raw mode standing for the board's serial port. We keep the slave side
// open ourselves, so the raw settings stay while clients come and go, and a client closing
// never makes our side fail.
class PseudoTerminal
{
  public:
    PseudoTerminal(); // throws std::runtime_error
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    int MasterFd() const { return master; } // non-blocking
    const std::string &Path() const { return path; }

  private:
    int master = -1;
    int slave = -1;
    std::string path;
};

} // namespace avrsim
