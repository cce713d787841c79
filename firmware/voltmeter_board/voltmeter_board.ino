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

#include "board_protocol.h"
#include "byte_ring.h"

#ifndef F_CPU
#define F_CPU 16000000UL
#endif

static constexpr uint32_t LineBitRate = 9600;
// 103 at 16 MHz, 9615 bit/s: 0.2 % off, well inside what a receiver tolerates.
static constexpr uint16_t BitRateSetting = F_CPU / 16 / LineBitRate - 1;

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

static void RouteInput(uint8_t input)
{
    ADMUX = static_cast<uint8_t>(_BV(REFS0) | (input & 0x07));
}

static uint16_t Convert(uint8_t input)
{
    RouteInput(input);
    ADCSRA |= _BV(ADSC);
    // About 0.1 ms. Waiting awake keeps the serial receiver clocked, which the converter's
    // own sleep mode would stop.
    while (ADCSRA & _BV(ADSC)) {
    }
    return ADC;
}

static void Handle(uint8_t byte)
{
    const BoardAction action = protocol.Receive(byte);
    switch (action.step) {
    case BoardStep::SelectInput:
        RouteInput(action.value);
        break;
    case BoardStep::Convert:
        Send(protocol.ConversionDone(Convert(action.value)));
        break;
    case BoardStep::Reply:
        Send(action.value);
        break;
    case BoardStep::None:
        break;
    }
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

    // Keep the digital input buffers off the analog inputs A0..A3.
    DIDR0 = _BV(ADC0D) | _BV(ADC1D) | _BV(ADC2D) | _BV(ADC3D);
    RouteInput(protocol.Input());
    // Converter clock 16 MHz / 128 = 125 kHz, inside the 50..200 kHz the 10 bits need.
    ADCSRA = _BV(ADEN) | _BV(ADPS2) | _BV(ADPS1) | _BV(ADPS0);

    // The high half first: the rate takes effect when the low half is written.
    UBRR0H = static_cast<uint8_t>(BitRateSetting >> 8);
    UBRR0L = static_cast<uint8_t>(BitRateSetting & 0xFF);
    UCSR0A = 0;                         // no double speed, whatever a bootloader left
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00); // 8 data bits, no parity, 1 stop bit
    UCSR0B = _BV(RXCIE0) | _BV(RXEN0) | _BV(TXEN0);
    sei();
}

void loop()
{
    uint8_t byte;
    while (received.Pop(byte))
        Handle(byte);
    SleepUntilInterrupt();
}
