// Round trips with the board's firmware on the simulated chip (avrsim), against what the
// 9600 bit/s line allows, and how many of quadmeter's 50 ms ticks complete their exchange.
//
//   bench_firmware [SAMPLES] [TICKS]     (defaults 300 and 200)
#include "tests/firmware/support/avrsim_process.h"
#include "tests/firmware/support/terminal_client.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;
using namespace std::chrono_literals;

// About 1.042 ms per byte. The wire limits printed below are multiples of it, one for each byte
// sent or received in the timed span.
constexpr double ByteTimeMs = 10.0 / 9600 * 1000; // start + 8 data + stop bits
constexpr auto ReplyTimeout = 2s;
constexpr auto TickInterval = 50ms;
constexpr auto ChannelPause = 5ms;

struct Figures {
    double median = 0;
    double p99 = 0;
    std::size_t lost = 0;
};

// Takes the samples by value because it sorts them. 300 samples give the median from index 150 and
// the p99 from index 297; with no samples both stay 0 and only the lost count is filled in.
Figures Summarise(std::vector<double> samples, std::size_t lost)
{
    Figures f;
    f.lost = lost;
    if (samples.empty())
        return f;
    std::sort(samples.begin(), samples.end());
    f.median = samples[samples.size() / 2];
    f.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    return f;
}

// The last figure is the median as a multiple of the wire limit, so wireMs must not be 0: a median
// of 2.5 ms against 2.083 ms prints 1.20x.
void Print(const char *what, const Figures &f, double wireMs)
{
    std::printf("%-44s median %6.3f ms  p99 %6.3f ms  wire limit %6.3f ms  (median %.2fx)%s\n",
                what, f.median, f.p99, wireMs, f.median / wireMs,
                f.lost ? "  SOME REPLIES LOST" : "");
}

// CPU seconds (user + system) the process has used so far.
double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The second field is the program's name in parentheses and may itself hold spaces or a ')',
    // so the fields are counted from the last ')'. A process that is gone gives empty text and so
    // 0.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Skipping the ')' and the space after it leaves field 3 first, which is why the count below
    // starts at 3. Fields 14 and 15 are the user and system time in clock ticks.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stoul(field);
        if (i == 15) {
            stime = std::stoul(field);
            break;
        }
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Checks how many bytes came within the timeout, not their values.
bool Await(firmware_test::TerminalClient &client, std::size_t count)
{
    return client.Receive(count, ReplyTimeout).size() == count;
}

// Times one byte out and one back, so the line alone needs 2 byte times, about 2.083 ms. Lost
// replies are counted but give no sample, so the 2 s timeout does not enter the median or p99.
Figures RequestToLowByte(firmware_test::TerminalClient &client, int samples)
{
    std::vector<double> times;
    std::size_t lost = 0;
    for (int i = 0; i < samples; ++i) {
        std::this_thread::sleep_for(2ms); // idle line between polls, as in the programs
        const auto start = Clock::now();
        client.Send({0xFE});
        if (Await(client, 1))
            times.push_back(Millis(Clock::now() - start).count());
        else
            ++lost;
    }
    return Summarise(times, lost);
}

// channel, [pause], 0xFE, low, 0xFF, high; timed from the channel byte, or from 0xFE after the
// pause when `pause` is set.
Figures FullExchange(firmware_test::TerminalClient &client, int samples, bool pause)
{
    std::vector<double> times;
    std::size_t lost = 0;
    for (int i = 0; i < samples; ++i) {
        std::this_thread::sleep_for(2ms);
        const std::uint8_t channel = std::uint8_t(i % 4);
        auto start = Clock::now();
        if (pause) {
            client.Send({channel});
            std::this_thread::sleep_for(ChannelPause);
            // Restarting the clock leaves the channel byte and the pause out of the figure. That
            // is why main compares this variant with 4 byte times and the other with 5.
            start = Clock::now();
            client.Send({0xFE});
        } else {
            client.Send({channel, 0xFE});
        }
        if (!Await(client, 1)) {
            ++lost;
            continue;
        }
        // Sent only once the low byte is in, so the four or five bytes follow one another on the
        // line and their times add up.
        client.Send({0xFF});
        if (!Await(client, 1)) {
            ++lost;
            continue;
        }
        times.push_back(Millis(Clock::now() - start).count());
    }
    return Summarise(times, lost);
}

// quadmeter's rhythm: a tick every 50 ms sends the channel byte, pauses 5 ms, sends 0xFE;
// the low byte is answered with 0xFF; the exchange is complete when the high byte is in.
void Ticks(firmware_test::TerminalClient &client, int ticks, pid_t harness)
{
    std::vector<double> completion;
    int withinTick = 0;
    const double cpuBefore = CpuSeconds(harness);
    const auto first = Clock::now() + 50ms;
    for (int tick = 0; tick < ticks; ++tick) {
        // Counted from the first tick, not from the previous one, so a late wake-up does not shift
        // later ticks: tick 3 is due 150 ms after the first, whatever happened before.
        const auto tickStart = first + tick * TickInterval;
        std::this_thread::sleep_until(tickStart);
        const auto nextTick = tickStart + TickInterval;
        client.Send({std::uint8_t(tick % 4)});
        std::this_thread::sleep_for(ChannelPause);
        client.Send({0xFE});
        // Worked out anew for each wait, so both replies share what is left of one tick. It is
        // negative once the next tick is due, hence the max with 0 at the calls.
        const auto left = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
        };
        // A tick that misses a reply is dropped here and gives no completion time, so the median
        // and p99 cover completed exchanges alone.
        if (client.Receive(1, std::max(left(), 0ms)).size() != 1)
            continue;
        client.Send({0xFF});
        if (client.Receive(1, std::max(left(), 0ms)).size() != 1)
            continue;
        const double ms = Millis(Clock::now() - tickStart).count();
        completion.push_back(ms);
        if (Clock::now() < nextTick)
            ++withinTick;
    }
    // Read before the wait for late replies, so that wait is not charged to the ticks.
    const double cpu = CpuSeconds(harness) - cpuBefore;
    client.ReceiveFor(20ms); // late replies, if any
    const Figures f = Summarise(completion, std::size_t(ticks) - completion.size());
    std::printf("quadmeter rhythm, %d ticks of 50 ms: %d complete within their tick (%.1f %%); "
                "tick start to high byte median %.3f ms, p99 %.3f ms (line limit with the 5 ms "
                "pause: %.3f ms)\n",
                ticks, withinTick, 100.0 * withinTick / ticks, f.median, f.p99,
                5.0 + 4 * ByteTimeMs);
    // The ticks times 0.05 s are the polled time: 200 ticks make 10 s, so 0.5 s of CPU prints as 5
    // %.
    std::printf("harness CPU while polled every 50 ms: %.2f %% of a core\n",
                100.0 * cpu / (ticks * 0.05));
}

// Needs a silent line, so main calls it last for each firmware. The share is taken over the
// measured time, as the sleep may last longer than 5 s.
void IdleCpu(pid_t harness)
{
    const double before = CpuSeconds(harness);
    const auto start = Clock::now();
    std::this_thread::sleep_for(5s);
    const double cpu = CpuSeconds(harness) - before;
    std::printf("harness CPU while nobody talks to the board: %.2f %% of a core (5 s)\n",
                100.0 * cpu / std::chrono::duration<double>(Clock::now() - start).count());
}

struct Firmware {
    const char *name;
    std::string path;
};

} // namespace

int main(int argc, char **argv)
{
    // Text that is not a number counts as 0 and is raised to 1, which also keeps the divisions by
    // ticks from dividing by zero.
    const int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int ticks = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    const Firmware firmwares[] = {
        {"the board's firmware (sleeps between bytes)",
         firmware_test::AvrsimProcess::FirmwarePath()},
        {"busy-polling test firmware (never sleeps)",
         firmware_test::AvrsimProcess::BusyPollFirmwarePath()},
        {"the board's firmware with timers 1 and 2 running as the Arduino core starts them",
         firmware_test::AvrsimProcess::TimerFirmwarePath()},
    };
    // An exception from any firmware ends the whole run with status 1; figures already printed
    // stand.
    try {
        for (const Firmware &firmware : firmwares) {
            // Each firmware gets its own simulator process. The client is declared after it
            // because it needs the terminal's path, and so it is also destroyed first, while the
            // simulator still exists.
            firmware_test::AvrsimProcess harness(
                {"--mv", "0=1000", "--mv", "1=2498", "--mv", "2=3837", "--mv", "3=5000"},
                firmware.path);
            firmware_test::TerminalClient client(harness.TerminalPath());
            std::printf("\n%s on the simulated ATmega328P (avrsim), plain pseudo-terminal client, "
                        "%d samples each\n",
                        firmware.name, samples);
            Print("0xFE -> low byte", RequestToLowByte(client, samples), 2 * ByteTimeMs);
            Print("channel,0xFE -> low, 0xFF -> high", FullExchange(client, samples, false),
                  5 * ByteTimeMs);
            Print("(5 ms pause) 0xFE -> low, 0xFF -> high", FullExchange(client, samples, true),
                  4 * ByteTimeMs);
            Ticks(client, ticks, harness.Pid());
            IdleCpu(harness.Pid());
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_firmware: %s\n", error.what());
        return 1;
    }
    return 0;
}
