/*
 * Opens a pseudo-terminal pair and sets it up so that bytes cross it unchanged. The constructor
 * opens both ends, makes the slave raw and then sets the descriptor flags. Close() resets both
 * descriptors to -1, so it may be called early and run again from the destructor.
 */
#include "posix_terminal/raw_pseudo_terminal.h"

#include "posix_terminal/system_failure.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace posix_terminal
{

namespace
{

// Adds the new flags to the present ones, so that those already set stay. The commands must match:
// F_GETFL with F_SETFL for status flags, F_GETFD with F_SETFD for descriptor flags.
void SetFlags(int fd, int getCommand, int setCommand, int flags, const char *what)
{
    const int current = fcntl(fd, getCommand);
    if (current < 0 || fcntl(fd, setCommand, current | flags) < 0)
        throw SystemFailure(std::string("cannot make the pseudo-terminal ") + what);
}

} // namespace

RawPseudoTerminal::RawPseudoTerminal()
{
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        throw SystemFailure("cannot make a pseudo-terminal");
    path = name;
    try {
        // A terminal starts cooked: it would echo, map CR and LF, take 0x11/0x13 as XON/XOFF
        // and 0x03 as ^C, corrupting readings whose bytes happen to have those values.
        termios settings{};
        if (tcgetattr(slave, &settings) != 0)
            throw SystemFailure("cannot read the settings of " + path);
        cfmakeraw(&settings);
        settings.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP);
        settings.c_oflag &= ~tcflag_t(OPOST | ONLCR | OCRNL);
        settings.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        settings.c_cflag |= CLOCAL | CREAD;
        // A blocking read on the slave waits for at least one byte, with no time limit.
        settings.c_cc[VMIN] = 1;
        settings.c_cc[VTIME] = 0;
        if (cfsetispeed(&settings, B9600) != 0 || cfsetospeed(&settings, B9600) != 0 ||
            tcsetattr(slave, TCSANOW, &settings) != 0)
            throw SystemFailure("cannot make " + path + " raw");
        SetFlags(master, F_GETFL, F_SETFL, O_NONBLOCK, "non-blocking");
        SetFlags(master, F_GETFD, F_SETFD, FD_CLOEXEC, "close on exec");
        SetFlags(slave, F_GETFD, F_SETFD, FD_CLOEXEC, "close on exec");
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so both ends are
        // closed here.
        Close();
        throw;
    }
}

RawPseudoTerminal::~RawPseudoTerminal()
{
    Close();
}

void RawPseudoTerminal::Close()
{
    if (slave >= 0)
        close(slave);
    if (master >= 0)
        close(master);
    slave = master = -1;
}

bool RawPseudoTerminal::HangUp()
{
    return slave >= 0 && ioctl(slave, TIOCVHANGUP) == 0;
}

} // namespace posix_terminal
