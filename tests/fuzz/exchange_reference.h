#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Both poll exchanges written a second time, straight from their state tables and failure rules,
// with a line of their own. The fuzz and replay checks run them beside the real exchanges: any
// difference in a field, a byte written, what an arrival took or an error raised is a fault in
// one of them.
namespace reference
{

// What a handler ended with: a line that fails raises its error through the handler; nothing
// else does (a read without a byte takes nothing).
enum class Outcome { Done, LineError };

// What an arrival took: nothing, a low byte or a completed reading.
struct Took {
    enum What { Nothing, LowByte, Reading };
    int what = Nothing;
    std::size_t bytesRead = 0; // bytes the read removed
    int input = -1;            // the input the byte belongs to; -1: the single channel's
    int reading = 0;           // a completed reading: highByte * 256 + lowByte
    float volts = 0.0f;        // and its volts
    bool operator==(const Took &) const = default;
};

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
    Took took; // what the last event took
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
    Took took; // what the last event took
    Line line;

    Outcome Tick();
    Outcome Arrival();
    void Disconnect();
    void Connect();
};

// Volts of a reading: reading * 55 / 1024, which a float holds exactly for every reading.
float VoltsOf(int highByte, int lowByte);

} // namespace reference
