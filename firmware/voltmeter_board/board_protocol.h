#pragma once

#include <stdint.h>

#include "src/line_protocol.h"

// What the board does with each byte the meter sends. Plain code without registers, so the
// same file runs in the sketch, in the simulated boards and in host tests.
//
//   0x00..0x03  select input A0..A3 (A0 after reset); no reply
//   0xFE        convert the selected input; reply the low byte of the reading
//   0xFF        reply the high byte of that same reading, however often it is asked for
//   any other   ignored
//
// The high byte is held from the conversion, not read again, so a reading's two halves always
// belong together even when the input moves between the two requests.

// What the firmware has to do after a received byte.
enum class BoardStep : uint8_t {
    None,        // nothing
    SelectInput, // route input `value` to the converter (settles before the next conversion)
    Convert,     // convert input `value`, then hand the reading to ConversionDone
    Reply,       // send `value`
};

struct BoardAction {
    BoardStep step;
    uint8_t value;
};

class BoardProtocol
{
  public:
    static constexpr uint8_t InputCount = line_protocol::InputCount;
    static constexpr uint8_t RequestByte = line_protocol::RequestByte;
    static constexpr uint8_t NextByte = line_protocol::NextByte;

    BoardAction Receive(uint8_t byte);

    // Keeps the high byte for the next NextByte and returns the low byte to send.
    uint8_t ConversionDone(uint16_t reading);

    // One received byte taken all the way: `route(input)` on a selection, `convert(input)`
    // (returning the reading) on a request. True, with `reply` set, when a byte is to be sent.
    template <typename Route, typename Convert>
    bool Answer(uint8_t byte, Route route, Convert convert, uint8_t &reply)
    {
        const BoardAction action = Receive(byte);
        switch (action.step) {
        case BoardStep::SelectInput:
            route(action.value);
            return false;
        case BoardStep::Convert:
            reply = ConversionDone(convert(action.value));
            return true;
        case BoardStep::Reply:
            reply = action.value;
            return true;
        case BoardStep::None:
            break;
        }
        return false;
    }

    uint8_t Input() const { return input; }

  private:
    uint8_t input = 0;
    uint8_t heldHigh = 0;
};
