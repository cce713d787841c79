/*
 * Turns the command line into a running simulator and its outcome into an exit status: 2 for a bad
 * command line, 1 for a failure to start or run, 0 otherwise. Help and version return before any
 * terminal is opened.
 */
#include "boardsim/options.h"
#include "boardsim/simulator.h"
#include "meters/version.h"
#include "posix_terminal/standard_streams.h"
#include "posix_terminal/stop_signals.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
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
    if (options->version) {
        std::printf("boardsim %s\n", METERS_VERSION);
        return 0;
    }

    // Declared outside the try block because the stop predicate and wait mask passed to Run still
    // use it.
    std::optional<posix_terminal::StopSignals> signals;
    try {
        posix_terminal::FillClosedStandardStreams();
        signals.emplace();
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "boardsim: %s\n", failure.what());
        return 1;
    }
    boardsim::Simulator simulator(*options);
    if (!simulator.Start())
        return 1;
    // Flushed at once: stdout into a pipe is block-buffered, so a script waiting for the path
    // would otherwise see nothing.
    std::printf("%s\n", simulator.Path().c_str());
    std::fflush(stdout);
    return simulator.Run([&] { return signals->Requested(); }, signals->WaitMask()) ? 0 : 1;
}
