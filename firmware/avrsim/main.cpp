// avrsim: the board's firmware on a simulated ATmega328P, its serial port on a pseudo-terminal.
#include "firmware/avrsim/avrsim_options.h"
#include "firmware/avrsim/real_time_bridge.h"
#include "firmware/avrsim/simulated_chip.h"
#include "meters/version.h"
#include "posix_terminal/raw_pseudo_terminal.h"
#include "posix_terminal/standard_streams.h"
#include "posix_terminal/stop_signals.h"
#include "posix_terminal/system_failure.h"
#include "posix_terminal/terminal_link.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef AVRSIM_SHIPPED_ELF
#define AVRSIM_SHIPPED_ELF ""
#endif
#ifndef AVRSIM_INSTALLED_ELF
#define AVRSIM_INSTALLED_ELF ""
#endif

namespace
{

// The firmware installed beside this avrsim (AVRSIM_SHIPPED_ELF, relative to the folder above
// the program's own; a build tree keeps a copy there too), else the one at the installation's
// configured path. Never a path of the tree avrsim was built in.
std::string DefaultFirmware()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && *AVRSIM_SHIPPED_ELF) {
        const std::filesystem::path shipped = self.parent_path().parent_path() / AVRSIM_SHIPPED_ELF;
        if (std::filesystem::exists(shipped, error))
            return shipped.string();
    }
    return AVRSIM_INSTALLED_ELF;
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
    if (parsed.options.version) {
        std::printf("avrsim %s\n", METERS_VERSION);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "avrsim: %s (see --help)\n", parsed.error.c_str());
        return 2;
    }
    const Options &options = parsed.options;

    try {
        posix_terminal::FillClosedStandardStreams();
        const posix_terminal::StopSignals signals;
        SimulatedChip::SetLogVerbosity(options.verbosity);
        SimulatedChip chip(SimulatedChip::Settings{options.elfPath, options.mcu, options.frequency,
                                                   options.supplyMillivolts});
        for (int input = 0; input < InputCount; ++input)
            chip.SetInputMillivolts(input, 0);
        for (const InputVoltage &setting : options.inputs)
            chip.SetInputMillivolts(setting.input, setting.millivolts);

        posix_terminal::RawPseudoTerminal terminal;
        std::unique_ptr<posix_terminal::TerminalLink> link;
        if (!options.linkPath.empty())
            link =
                std::make_unique<posix_terminal::TerminalLink>(options.linkPath, terminal.Path());

        std::unique_ptr<std::FILE, int (*)(std::FILE *)> log(nullptr, std::fclose);
        if (!options.logPath.empty()) {
            log.reset(std::fopen(options.logPath.c_str(), "w"));
            if (!log)
                throw posix_terminal::SystemFailure("cannot write the log " + options.logPath);
        }
        // The path is the first thing on stdout: scripts and tests read it from there.
        std::printf("%s\n", terminal.Path().c_str());
        std::fflush(stdout);

        RealTimeBridge bridge(chip, terminal.MasterFd(), STDIN_FILENO, log.get());
        if (!bridge.Run([&] { return signals.Requested(); }, &signals.WaitMask())) {
            std::fprintf(stderr, "avrsim: the firmware %s\n", chip.StateText().c_str());
            return 1;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "avrsim: %s\n", error.what());
        return 1;
    }
    return 0;
}
