#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace avrsim
{

// One input's voltage at its converter pin, "N=MV" on the command line and on stdin.
struct InputVoltage {
    int input = 0;
    std::uint32_t millivolts = 0;
};

inline constexpr int InputCount = 8;

struct Options {
    std::string elfPath;
    std::string mcu = "atmega328p";
    std::uint32_t frequency = 16'000'000;
    std::uint32_t supplyMillivolts = 5000; // VCC, AVCC and AREF
    std::vector<InputVoltage> inputs;
    std::string linkPath;
    std::string logPath;
    int verbosity = 0;
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    Options options;
    std::string error; // empty when the command line was understood
};

// Parses the arguments after the program name; `defaultElf` is used without --elf.
ParsedOptions ParseOptions(const std::vector<std::string> &arguments, std::string defaultElf);

// "N=MV" with N 0..7 and MV 0..65535, blanks around the parts allowed. Nothing on any fault.
std::optional<InputVoltage> ParseInputVoltage(std::string_view text);

// The line (without its line feed) avrsim prints on stdout once a control line has set an
// input: every conversion the firmware starts from then on reads the new voltage. Scripts and
// tests wait for it instead of guessing how long the change takes.
std::string InputSetLine(const InputVoltage &setting);

std::string UsageText(std::string_view program, std::string_view defaultElf);

} // namespace avrsim
