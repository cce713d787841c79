/*
 * Turns command-line words into an Options value and "N=value" texts into an input with its
 * reading. ParseOptions checks every value before storing it and gives up at the first mistake,
 * with the message in error. Both parsers go through number(), which takes a text only as a whole.
 * ParseAssignment also serves the simulator's standard input, so a change to its syntax changes
 * the running commands too.
 */
#include "boardsim/options.h"

#include "boardsim/board.h"
#include "posix_terminal/option_reader.h"

#include <charconv>
#include <cmath>

namespace boardsim
{

namespace
{

// Converts the whole of s or returns nothing: empty text, overflow and trailing characters all
// fail. std::from_chars skips no leading blanks and takes no plus sign, so " 5" and "+5" fail as
// well.
template <class T> std::optional<T> number(std::string_view s)
{
    T value{};
    int base = 10;
    if constexpr (std::is_integral_v<T>) {
        // from_chars does not know the 0x prefix, so it is cut off here. A bare "0x" is too short
        // to match; it is read as decimal, stops at the x and fails the end check below.
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            s.remove_prefix(2);
            base = 16;
        }
    }
    std::from_chars_result r;
    // The floating-point overload takes no base, hence the compile-time split.
    if constexpr (std::is_integral_v<T>)
        r = std::from_chars(s.data(), s.data() + s.size(), value, base);
    else
        r = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        return std::nullopt;
    return value;
}

} // namespace

// The volts argument sets the unit for a value without a suffix. For example "1=27.5V" splits into
// input 1 and 27.5 volts, and round(27.5 * 1024 / 55) gives the pair {1, 512}.
std::optional<std::pair<int, std::uint16_t>> ParseAssignment(const std::string &text, bool volts)
{
    const auto eq = text.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    const auto input = number<int>(std::string_view(text).substr(0, eq));
    // Checked here because Board::SetReading indexes with at(), which throws on an input outside
    // the array.
    if (!input || *input < 0 || *input >= Board::InputCount)
        return std::nullopt;
    std::string_view value = std::string_view(text).substr(eq + 1);
    // A trailing V overrides the caller's unit, so --reading 1=27.5V is taken as volts too. The
    // suffix must go before the conversion, which accepts no trailing characters.
    if (!value.empty() && (value.back() == 'V' || value.back() == 'v')) {
        volts = true;
        value.remove_suffix(1);
    }
    if (volts) {
        const auto v = number<double>(value);
        // from_chars accepts "inf" and "nan" as doubles, so they need a check of their own.
        if (!v || !std::isfinite(*v))
            return std::nullopt;
        return std::pair{*input, VoltsToReading(*v)};
    }
    const auto reading = number<unsigned>(value);
    // Tested before the narrowing below, which would turn 65536 into 0. Values from 1024 to 65535
    // pass, unlike volts, which are clamped to 1023.
    if (!reading || *reading > 0xFFFF)
        return std::nullopt;
    return std::pair{*input, static_cast<std::uint16_t>(*reading)};
}

// Options are applied in the order given: a repeated one overwrites the earlier value, except
// readings, which accumulate and are applied in order, so the last for an input wins. Help and
// version only set flags, so a mistake after them is still reported.
std::optional<Options> ParseOptions(const std::vector<std::string> &args, std::string &error)
{
    Options o;
    posix_terminal::OptionReader reader(args);
    while (const auto option = reader.Next()) {
        const std::string &a = *option;
        if (a == "--help" || a == "-h" || a == "--version" || a == "-v" || a == "--fixed" ||
            a == "--pace") {
            if (reader.HasAttachedValue()) {
                error = a + " takes no value";
                return std::nullopt;
            }
            // The last branch stands for --version and -v; a new flag needs a branch here as well
            // as a place in the condition above.
            bool &flag = a == "--fixed"               ? o.fixed
                         : a == "--pace"              ? o.pace
                         : a == "--help" || a == "-h" ? o.help
                                                      : o.version;
            flag = true;
            continue;
        }
        // Settled before a value is fetched, so that an unknown option is reported as unknown and
        // not as lacking a value.
        const bool takesValue = a == "--reading" || a == "--volts" || a == "--delay" ||
                                a == "--unsolicited" || a == "--drop" || a == "--garbage" ||
                                a == "--unsolicited-byte" || a == "--link" || a == "--log";
        if (!takesValue) {
            error = "unknown option: " + reader.Given();
            return std::nullopt;
        }
        const std::optional<std::string> v = reader.Value();
        if (!v) {
            error = a + " needs a value";
            return std::nullopt;
        }
        // Returns nullopt so that a branch can set the message and leave with a single "return
        // bad();".
        auto bad = [&] {
            error = "bad value for " + a + ": " + *v;
            return std::nullopt;
        };
        if (a == "--reading" || a == "--volts") {
            const auto assignment = ParseAssignment(*v, a == "--volts");
            if (!assignment)
                return bad();
            o.readings.push_back(*assignment);
        } else if (a == "--delay" || a == "--unsolicited") {
            const auto ms = number<double>(*v);
            // Zero passes: for --delay it means no wait, for --unsolicited that none are sent.
            // Fractions such as 0.5 are kept.
            if (!ms || !std::isfinite(*ms) || *ms < 0)
                return bad();
            (a == "--delay" ? o.delayMs : o.unsolicitedMs) = *ms;
        } else if (a == "--drop" || a == "--garbage") {
            const auto n = number<unsigned>(*v);
            if (!n || *n > 100000)
                return bad();
            (a == "--drop" ? o.dropEvery : o.garbage) = *n;
        } else if (a == "--unsolicited-byte") {
            const auto n = number<unsigned>(*v);
            // Checked before the cast, which would turn 256 into 0.
            if (!n || *n > 0xFF)
                return bad();
            o.unsolicitedByte = static_cast<std::uint8_t>(*n);
        } else {
            // Only --link and --log get here. An empty value is refused because an empty string in
            // Options means that no link or log was asked for.
            if (v->empty())
                return bad();
            (a == "--link" ? o.link : o.log) = *v;
        }
    }
    return o;
}

const char *UsageText()
{
    // The figures in this text are written out by hand, so a changed default or limit has to be
    // changed here too. The byte time, for instance, is 10 bits / 9600 bit/s = 1.042 ms.
    return R"(Usage: boardsim [OPTION]...
Plays the meter board on a pseudo-terminal. Prints the terminal's path on the first line of
standard output; point the meter's port at it (e.g. METER_PORTS=<path>, then COM1).

The board: bytes 0..3 pick input A0..A3; 0xFE answers the low byte of a fresh reading of the
picked input, 0xFF the high byte of that same reading; other bytes are ignored. Readings are
10-bit (0..1023); by default each input follows its own slow waveform within 0..12 V (the
meters' dial).

Options (a value follows its option, or joins it with '=': --reading=0=512):
  --reading N=R          hold input N (0..3) at reading R (0..65535; 0x.. accepted)
  --volts N=V            hold input N at V volts on the 55 V scale: reading round(V*1024/55),
                         clamped to 0..1023
  --fixed                hold the inputs not set above at their waveforms' starting values
  --delay MS             wait MS milliseconds (fractions allowed) before each reply byte
  --drop N               leave out every N-th reply byte (N >= 1; 0 drops nothing)
  --unsolicited MS       send a byte nobody asked for every MS milliseconds
  --unsolicited-byte B   the value of those bytes (default 0x5A)
  --garbage N            send N pseudo-random bytes after each reply byte
  --pace                 keep the 9600 bit/s byte time (1.042 ms) both ways, like a line: a
                         byte reaches the board, and a reply the meter, only once the whole
                         byte would have crossed, one byte after another
  --link PATH            make PATH a symbolic link to the terminal (removed on exit)
  --log FILE             write each received byte as "<seconds since start> <hex byte>"
  -h, --help             show this text and exit
  -v, --version          show the version and exit

Standard input, one command per line, while running:
  N=R                    hold input N at reading R
  N=VV                   hold input N at V volts (e.g. "1=27.5V")
  flood N                send N pseudo-random bytes as fast as the terminal takes them (0 ends
                         a flood early); prints "flooding N" when it starts and "flooded N"
                         with the count sent when it ends
  quit                   end the program

SIGINT, SIGTERM and SIGHUP end it cleanly. Ending it closes the terminal: the meter sees its
device go.
)";
}

} // namespace boardsim
