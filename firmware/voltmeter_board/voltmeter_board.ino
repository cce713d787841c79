// Firmware of the meters' board (ATmega328P: Arduino Uno or Nano, 16 MHz).
//
// Answers the meters over the serial line at 9600 bit/s, 8N1: a channel byte 0..3 picks input
// A0..A3, 0xFE converts it and answers the low byte of the 10-bit reading (AVcc reference),
// 0xFF answers that reading's high byte. Everything else is ignored.
//
// Register-level code only, so the Arduino IDE uploads this sketch as it is and avr-gcc builds
// the same file from the command line. Do not use Serial here: it brings its own receive
// interrupt handler.

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <avr/wdt.h>
#include <stdint.h>

#include "board_hardware.h"
#include "board_protocol.h"
#include "byte_ring.h"

static BoardProtocol protocol;
static ByteRing<32> received;
static ByteRing<32> toSend;

ISR(USART_RX_vect)
{
    const uint8_t status = UCSR0A;
    const uint8_t byte = UDR0;
    // A byte with a framing error is line noise (or a wrong bit rate), not a request.
    if (status & _BV(FE0))
        return;
    received.Push(byte);
}

ISR(USART_UDRE_vect)
{
    uint8_t byte;
    if (toSend.Pop(byte))
        UDR0 = byte;
    else
        UCSR0B &= static_cast<uint8_t>(~_BV(UDRIE0));
}

static void Send(uint8_t byte)
{
    // At most one reply per received byte, so the queue drains as fast as requests come;
    // waiting here is only a safeguard.
    while (!toSend.Push(byte)) {
    }
    UCSR0B |= _BV(UDRIE0);
}

static void Handle(uint8_t byte)
{
    uint8_t reply;
    if (protocol.Answer(byte, RouteInput, Convert, reply))
        Send(reply);
}

static void SleepUntilInterrupt()
{
    cli();
    if (received.Empty()) {
        // Idle mode keeps the serial port running; sei() takes effect after the next
        // instruction, so a byte arriving now still wakes the sleep that follows.
        set_sleep_mode(SLEEP_MODE_IDLE);
        sleep_enable();
        sei();
        sleep_cpu();
        sleep_disable();
    }
    sei();
}

void setup()
{
    cli();
    // A watchdog left running by a bootloader would reset the board every few milliseconds.
    MCUSR &= static_cast<uint8_t>(~_BV(WDRF));
    wdt_disable();

    SetUpConverter(protocol.Input());
    SetUpLine(_BV(RXCIE0));
    sei();
}

void loop()
{
    uint8_t byte;
    while (received.Pop(byte))
        Handle(byte);
    SleepUntilInterrupt();
}
