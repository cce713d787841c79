// A board that never sleeps and takes no interrupts: it polls the serial port's status in a
// loop, as a sketch that calls Serial.read() from loop() keeps its chip running flat out. Same
// protocol as the board's firmware, so the harness must move its bytes without the chip's help.
#include <avr/io.h>
#include <stdint.h>

#include "board_hardware.h"
#include "board_protocol.h"

static void SendNow(uint8_t byte)
{
    while (!(UCSR0A & _BV(UDRE0))) {
    }
    UDR0 = byte;
}

int main()
{
    BoardProtocol protocol;
    SetUpConverter(protocol.Input());
    SetUpLine(0);
    for (;;) {
        if (!(UCSR0A & _BV(RXC0)))
            continue;
        const uint8_t status = UCSR0A;
        const uint8_t byte = UDR0;
        if (status & _BV(FE0))
            continue;
        uint8_t reply;
        if (protocol.Answer(byte, RouteInput, Convert, reply))
            SendNow(reply);
    }
}
