/*
 * Turns each received byte into the step to carry out; between bytes only the selected input and
 * the last reading's high byte are kept.
 */
#include "board_protocol.h"

BoardAction BoardProtocol::Receive(uint8_t byte)
{
    if (byte < InputCount) {
        input = byte;
        return BoardAction{BoardStep::SelectInput, input};
    }
    if (byte == RequestByte)
        return BoardAction{BoardStep::Convert, input};
    if (byte == NextByte)
        return BoardAction{BoardStep::Reply, heldHigh};
    return BoardAction{BoardStep::None, 0};
}

uint8_t BoardProtocol::ConversionDone(uint16_t reading)
{
    // Reading 0x0312 holds 0x03 and returns 0x12.
    heldHigh = static_cast<uint8_t>(reading >> 8);
    return static_cast<uint8_t>(reading & 0xFF);
}
