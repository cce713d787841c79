#include "tests/fuzz/exchange_reference.h"

namespace reference
{

namespace
{

constexpr int Request = 0xFE;
constexpr int Next = 0xFF;
constexpr int Pause = -1;

enum class Sent { Yes, Refused, Failed };

// Hands one byte to the line: a refused byte is gone, a failed write raises the line's error.
Sent send(Line &line, int byte)
{
    if (line.failNextWrite) {
        line.failNextWrite = false;
        return Sent::Failed;
    }
    if (line.refuseNextWrite) {
        line.refuseNextWrite = false;
        return Sent::Refused;
    }
    line.sent.push_back(byte);
    return Sent::Yes;
}

// Reads all pending input into text; false when the line fails (text untouched).
bool readAll(Line &line, std::string &text)
{
    if (line.failNextRead) {
        line.failNextRead = false;
        return false;
    }
    text = line.pending;
    line.pending.clear();
    return true;
}

} // namespace

float VoltsOf(int highByte, int lowByte)
{
    const int reading = highByte * 256 + lowByte;
    return static_cast<float>(reading * 55) / 1024.0f;
}

// | state | tick            | next |
// | any   | write 0xFE      | 1    |   a failed write leaves the state as it was
Outcome SingleChannel::Tick()
{
    took = {};
    if (send(line, Request) == Sent::Failed)
        return Outcome::LineError;
    rxState = 1;
    return Outcome::Done;
}

// | 0 | nothing; input stays pending                                  | 0 |
// | 1 | read all; LowByte := first; write 0xFF                        | 2 |
// | 2 | read all; HighByte := first; volts to the display             | 0 |
// A read without a byte takes nothing: everything else stays as it was.
Outcome SingleChannel::Arrival()
{
    took = {};
    if (rxState == 0)
        return Outcome::Done;
    if (!readAll(line, rxText))
        return Outcome::LineError;
    if (rxText.empty())
        return Outcome::Done;
    const int first = static_cast<unsigned char>(rxText[0]);
    if (rxState == 1) {
        lowByte = first;
        rxState = 2;
        if (send(line, Next) == Sent::Failed)
            return Outcome::LineError;
        took = {Took::LowByte, rxText.size()};
        return Outcome::Done;
    }
    highByte = first;
    took = {Took::Reading, rxText.size(), -1, highByte * 256 + lowByte, VoltsOf(highByte, lowByte)};
    rxState = 0;
    return Outcome::Done;
}

// Both put the exchange back to idle; the port's input does not survive either.
void SingleChannel::Disconnect()
{
    took = {};
    rxState = 0;
    line.pending.clear();
}

void SingleChannel::Connect()
{
    Disconnect();
}

// | any | write Channel; pause 5 ms; write 0xFE | state and channel unchanged |
// A channel byte that fails or is refused skips the pause and the request: the board would
// answer for whichever input it chose last.
Outcome FourChannel::Tick()
{
    took = {};
    switch (send(line, channel)) {
    case Sent::Failed:
        return Outcome::LineError;
    case Sent::Refused:
        return Outcome::Done;
    case Sent::Yes:
        break;
    }
    line.sent.push_back(Pause);
    return send(line, Request) == Sent::Failed ? Outcome::LineError : Outcome::Done;
}

// | 0 | read all; LowByte := first; write 0xFF              | 1 | channel unchanged |
// | 1 | read all; HighByte := first; volts to that channel  | 0 | channel + 1, 3 wraps to 0 |
// A read without a byte takes nothing: everything else stays as it was.
Outcome FourChannel::Arrival()
{
    took = {};
    if (!readAll(line, rxText))
        return Outcome::LineError;
    if (rxText.empty())
        return Outcome::Done;
    const int first = static_cast<unsigned char>(rxText[0]);
    if (rxState == 0) {
        lowByte = first;
        rxState = 1;
        if (send(line, Next) == Sent::Failed)
            return Outcome::LineError;
        took = {Took::LowByte, rxText.size(), channel};
        return Outcome::Done;
    }
    highByte = first;
    took = {Took::Reading, rxText.size(), channel, highByte * 256 + lowByte,
            VoltsOf(highByte, lowByte)};
    rxState = 0;
    channel = channel == 3 ? 0 : channel + 1;
    return Outcome::Done;
}

// The exchange keeps its state across both; queued input is discarded.
void FourChannel::Disconnect()
{
    took = {};
    line.pending.clear();
}

void FourChannel::Connect()
{
    Disconnect();
}

} // namespace reference
