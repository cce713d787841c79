// avrsim: the board's firmware on a simulated ATmega328P, its serial port on a pseudo-terminal.
#include "avrsim_options.h"
#include "path_link.h"
#include "pseudo_terminal.h"
#include "real_time_bridge.h"
#include "simulated_chip.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef AVRSIM_DEFAULT_ELF
#define AVRSIM_DEFAULT_ELF ""
#endif
#ifndef AVRSIM_SHIPPED_ELF
#define AVRSIM_SHIPPED_ELF ""
#endif

namespace
{

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int)
{
    stopRequested = 1;
}

void InstallSignalHandlers()
{
    struct sigaction action {
    };
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: a signal ends the wait in poll() at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Started in the background of an interactive shell, reading stdin would stop the whole
    // board; ignored, the read fails instead and the control input is given up.
    signal(SIGTTIN, SIG_IGN);
}

// The firmware installed beside this avrsim (AVRSIM_SHIPPED_ELF, relative to the installation's
// prefix), else the image of the build tree it was built in.
std::string DefaultFirmware()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && *AVRSIM_SHIPPED_ELF) {
        const std::filesystem::path shipped = self.parent_path().parent_path() / AVRSIM_SHIPPED_ELF;
        if (std::filesystem::exists(shipped, error))
            return shipped.string();
    }
    return AVRSIM_DEFAULT_ELF;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace avrsim;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string defaultFirmware = DefaultFirmware();
    const ParsedOptions parsed = ParseOptions(arguments, defaultFirmware);
    if (parsed.options.help) {
        std::fputs(UsageText("avrsim", defaultFirmware).c_str(), stdout);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "avrsim: %s (see --help)\n", parsed.error.c_str());
        return 2;
    }
    const Options &options = parsed.options;

    InstallSignalHandlers();
    try {
        SimulatedChip::SetLogVerbosity(options.verbosity);
        SimulatedChip chip(SimulatedChip::Settings{options.elfPath, options.mcu, options.frequency,
                                                   options.supplyMillivolts});
        for (int input = 0; input < InputCount; ++input)
            chip.SetInputMillivolts(input, 0);
        for (const InputVoltage &setting : options.inputs)
            chip.SetInputMillivolts(setting.input, setting.millivolts);

        PseudoTerminal terminal;
        std::unique_ptr<PathLink> link;
        if (!options.linkPath.empty())
            link = std::make_unique<PathLink>(options.linkPath, terminal.Path());
        // The path is the first thing on stdout: scripts and tests read it from there.
        std::printf("%s\n", terminal.Path().c_str());
        std::fflush(stdout);

        std::unique_ptr<std::FILE, int (*)(std::FILE *)> log(nullptr, std::fclose);
        if (!options.logPath.empty()) {
            log.reset(std::fopen(options.logPath.c_str(), "w"));
            if (!log)
                throw std::runtime_error("cannot write the log " + options.logPath);
        }
        RealTimeBridge bridge(chip, terminal.MasterFd(), STDIN_FILENO, log.get());
        if (!bridge.Run(stopRequested)) {
            std::fprintf(stderr, "avrsim: the firmware %s\n", chip.StateText().c_str());
            return 1;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "avrsim: %s\n", error.what());
        return 1;
    }
    return 0;
}
