#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Both poll exchanges written a second time, straight from their state tables and failure rules,
// with a line of their own. The fuzz and replay checks run them beside the real exchanges: any
// difference in a field, a byte written or an error raised is a fault in one of them.
namespace reference
{

// What a handler ended with.
enum class Outcome { Done, EmptyRead, LineError };

// The line as the reference sees it: bytes pending, what went out (a pause is -1), and the
// next write or read set to be refused or to fail.
struct Line {
    std::string pending;
    std::vector<int> sent;
    bool refuseNextWrite = false;
    bool failNextWrite = false;
    bool failNextRead = false;
};

struct SingleChannel {
    int rxState = 0; // 0 idle, 1 low byte due, 2 high byte due
    int lowByte = 0;
    int highByte = 0;
    std::string rxText;
    std::optional<float> shown; // volts of the reading completed by the last event
    Line line;

    Outcome Tick();
    Outcome Arrival();
    void Disconnect();
    void Connect();
};

struct FourChannel {
    int rxState = 0; // 0 low byte due, 1 high byte due
    int channel = 0;
    int lowByte = 0;
    int highByte = 0;
    std::string rxText;
    std::optional<std::pair<int, float>> shown; // channel and volts completed by the last event
    Line line;

    Outcome Tick();
    Outcome Arrival();
    void Disconnect();
    void Connect();
};

// Volts of a reading: reading * 55 / 1024, which a float holds exactly for every reading.
float VoltsOf(int highByte, int lowByte);

} // namespace reference
