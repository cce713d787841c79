#include "options.h"
#include "simulator.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <vector>

namespace
{

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int)
{
    stopRequested = 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Started with standard streams closed, the terminal would take their numbers and be read
    // as commands: fill them with /dev/null first.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1)
            ::open("/dev/null", O_RDWR);
    }
    std::string error;
    const auto options =
        boardsim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "boardsim: %s\nTry 'boardsim --help'.\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(boardsim::UsageText(), stdout);
        return 0;
    }

    struct sigaction action {
    };
    action.sa_handler = requestStop; // no SA_RESTART: poll() returns and the loop ends
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Started in the background of an interactive shell, reading the terminal would stop us;
    // ignored, the read fails instead and the board just stops taking commands.
    std::signal(SIGTTIN, SIG_IGN);

    boardsim::Simulator simulator(*options);
    if (!simulator.Start())
        return 1;
    std::printf("%s\n", simulator.Path().c_str());
    std::fflush(stdout);
    simulator.Run(stopRequested);
    return 0;
}
