/*
 * Turns the simulator's command line into an Options value, or into an error text for the first
 * argument that is wrong. ParseOptions walks the arguments through an OptionReader, sorts each
 * name into flags and options with a value, and hands numbers to ParseNumber, which is strict
 * about the whole text. A caller has to look at the error before using the options, since those
 * read before the failure stay filled in. The usage text is built separately and must be kept in
 * step by hand.
 */
#include "firmware/avrsim/avrsim_options.h"

#include "posix_terminal/option_reader.h"

#include <charconv>
#include <limits>

namespace avrsim
{

namespace
{

// Returns a view into the caller's characters, so it is valid only as long as they are.
std::string_view Trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Whole text as a decimal number within [0, limit]; std::from_chars ignores the locale.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t limit)
{
    text = Trim(text);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring the parse to end at the end of the text rejects "12a" and "0x10", which would
    // otherwise pass as 12 and 0. A sign is refused too, because from_chars takes none for an
    // unsigned type, and a number too large for 32 bits comes back as an error instead of
    // wrapping.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > limit)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<InputVoltage> ParseInputVoltage(std::string_view text)
{
    // The first '=' divides the text, so "0=2500" is input 0 at 2500 mV, while "0=1=2" fails
    // because "1=2" is not a number. Blanks around either number are accepted.
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    // The limit is inclusive, hence InputCount - 1 for the last input.
    const auto input = ParseNumber(text.substr(0, equals), InputCount - 1);
    const auto millivolts = ParseNumber(text.substr(equals + 1), 65535);
    if (!input || !millivolts)
        return std::nullopt;
    return InputVoltage{static_cast<int>(*input), *millivolts};
}

std::string InputSetLine(const InputVoltage &setting)
{
    // The usage text quotes this wording as what appears on stdout, so the two have to change
    // together.
    return "input " + std::to_string(setting.input) + " at " + std::to_string(setting.millivolts) +
           " mV";
}

ParsedOptions ParseOptions(const std::vector<std::string> &arguments, std::string defaultElf)
{
    ParsedOptions result;
    Options &options = result.options;
    options.elfPath = std::move(defaultElf);

    posix_terminal::OptionReader reader(arguments);
    while (const auto option = reader.Next()) {
        const std::string &name = *option;
        // A new option has to be entered in one of these two lists as well as handled below:
        // without the first it is reported as unknown, and a name listed as taking a value but not
        // handled would be accepted and ignored.
        const bool takesValue = name == "--elf" || name == "--mv" || name == "--link" ||
                                name == "--log" || name == "--mcu" || name == "--frequency" ||
                                name == "--vcc";
        const bool flag = name == "--help" || name == "-h" || name == "--version" || name == "-v" ||
                          name == "--verbose";
        // A flag with a value joined to it, such as --verbose=1, is turned down here rather than
        // having the value dropped.
        if ((!takesValue && !flag) || (flag && reader.HasAttachedValue())) {
            result.error = "unknown argument: " + reader.Given();
            return result;
        }
        if (name == "--help" || name == "-h") {
            // Reading goes on after --help and --version, so a wrong argument later in the line
            // still ends in an error.
            options.help = true;
            continue;
        }
        if (name == "--version" || name == "-v") {
            options.version = true;
            continue;
        }
        if (name == "--verbose") {
            ++options.verbosity;
            continue;
        }
        // Flags have all left the loop body by now, so a value is only asked for where one
        // belongs.
        const std::optional<std::string> given = reader.Value();
        if (!given) {
            result.error = name + " needs a value";
            return result;
        }
        const std::string &value = *given;

        if (name == "--elf") {
            options.elfPath = value;
        } else if (name == "--link") {
            options.linkPath = value;
        } else if (name == "--log") {
            options.logPath = value;
        } else if (name == "--mcu") {
            options.mcu = value;
        } else if (name == "--mv") {
            const auto setting = ParseInputVoltage(value);
            if (!setting) {
                result.error = "--mv wants INPUT=MILLIVOLTS (input 0..7, 0..65535 mV): " + value;
                return result;
            }
            // Settings are collected in the order given, and repeats for one input are all kept;
            // the other options with a value keep just the last one.
            options.inputs.push_back(*setting);
        } else if (name == "--frequency") {
            // The limit is the type's own maximum, so only the 32-bit overflow check bounds the
            // clock from above. A suffix is not understood: "16M" is an error.
            const auto hz = ParseNumber(value, std::numeric_limits<std::uint32_t>::max());
            if (!hz || *hz < 1000) {
                result.error = "--frequency wants a clock in Hz: " + value;
                return result;
            }
            options.frequency = *hz;
        } else if (name == "--vcc") {
            // Both ends count as valid: 1000 and 6000 pass, 999 and 6001 do not.
            const auto millivolts = ParseNumber(value, 6000);
            if (!millivolts || *millivolts < 1000) {
                result.error = "--vcc wants the supply in mV (1000..6000): " + value;
                return result;
            }
            options.supplyMillivolts = *millivolts;
        }
    }
    // Checked after the loop because --elf may come anywhere and may itself set an empty path.
    // Help and version need no firmware, so they are exempt.
    if (!options.help && !options.version && options.elfPath.empty())
        result.error = "no firmware: give --elf FILE";
    return result;
}

std::string UsageText(std::string_view program, std::string_view defaultElf)
{
    std::string text;
    text += "Usage: ";
    text += program;
    text += R"( [OPTIONS]
Runs the board's firmware on a simulated AVR in real time, its serial port (UART0) bridged to a
new pseudo-terminal at the line's byte timing (9600 bit/s: one byte per 1.042 ms).
Prints the pseudo-terminal's path as the first line on stdout, then runs until SIGINT, SIGTERM
or SIGHUP. Any firmware for the chip runs: one that sleeps, polls the port or keeps timers on.
A value follows its option or joins it with '=' (--mv=0=2500).

  --elf FILE          firmware to run (default: )";
    // Only this default is filled in from the caller; the chip, clock and supply defaults below
    // are fixed text and must be edited when the defaults in Options change.
    text += defaultElf.empty() ? std::string_view("none") : defaultElf;
    // The literal opens with the parenthesis that closes "(default: ". Inside these raw strings a
    // closing parenthesis directly followed by a double quote would end the text early.
    text += R"()
  --mv N=MV           voltage of converter input N (0..7) in millivolts (repeatable; default 0)
  --link PATH         also make PATH a symbolic link to the pseudo-terminal (removed on exit)
  --log FILE          write each byte of the line to FILE: "<ms> rx|tx|lost <hex>"; rx: into the
                      chip's receiver, tx: reached the terminal, lost: refused by a full terminal
  --mcu NAME          simulated chip (default atmega328p)
  --frequency HZ      its clock (default 16000000)
  --vcc MV            supply and converter reference in millivolts (default 5000)
  --verbose           simulator messages on stderr (twice: more)
  -h, --help          show this text and exit
  -v, --version       show the version and exit

While running, each line "N=MV" on stdin sets input N to MV millivolts; "input N at MV mV" on
stdout then says that the firmware's conversions read the new voltage.
The simulated converter reads MV * 1023 / VCC (a real chip gives MV * 1024 / VCC).
)";
    return text;
}

} // namespace avrsim
