#pragma once

#include <string>

namespace posix_terminal
{

// A pseudo-terminal in raw mode standing for a board's serial port: bytes pass unchanged both
// ways (no echo, no CR/LF mapping, no XON/XOFF, no signal characters). Our side keeps the slave
// open, so the settings stay while clients come and go and a client closing never makes the
// master fail. The master is non-blocking; both ends are closed on exec.
class RawPseudoTerminal
{
  public:
    RawPseudoTerminal(); // throws std::system_error
    ~RawPseudoTerminal();
    RawPseudoTerminal(const RawPseudoTerminal &) = delete;
    RawPseudoTerminal &operator=(const RawPseudoTerminal &) = delete;

    int MasterFd() const { return master; }
    const std::string &Path() const { return path; }

    // Both ends go, as when a USB cable is pulled: clients see their device fail.
    void Close();
    // The line hangs up while the device stays, as when a modem drops carrier; false when the
    // system refuses (it takes CAP_SYS_ADMIN).
    bool HangUp();

  private:
    int master = -1;
    int slave = -1;
    std::string path;
};

} // namespace posix_terminal
