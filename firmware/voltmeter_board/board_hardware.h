#pragma once

// The board's converter and serial port at register level (ATmega328P at F_CPU), shared by the
// sketch and by the test firmwares that answer the same protocol in other ways.

#include <avr/io.h>
#include <stdint.h>

#include "src/line_protocol.h"

#ifndef F_CPU
#define F_CPU 16000000UL
#endif

// 103 at 16 MHz, 9615 bit/s: 0.2 % off, well inside what a receiver tolerates.
static constexpr uint16_t BitRateSetting = F_CPU / 16 / line_protocol::BitRate - 1;

static inline void RouteInput(uint8_t input)
{
    ADMUX = static_cast<uint8_t>(_BV(REFS0) | (input & 0x07));
}

static inline uint16_t Convert(uint8_t input)
{
    RouteInput(input);
    ADCSRA |= _BV(ADSC);
    // About 0.1 ms. Waiting awake keeps the serial receiver clocked, which the converter's
    // own sleep mode would stop.
    while (ADCSRA & _BV(ADSC)) {
    }
    return ADC;
}

static inline void SetUpConverter(uint8_t firstInput)
{
    // Keep the digital input buffers off the analog inputs A0..A3.
    DIDR0 = _BV(ADC0D) | _BV(ADC1D) | _BV(ADC2D) | _BV(ADC3D);
    RouteInput(firstInput);
    // Converter clock 16 MHz / 128 = 125 kHz, inside the 50..200 kHz the 10 bits need.
    ADCSRA = _BV(ADEN) | _BV(ADPS2) | _BV(ADPS1) | _BV(ADPS0);
}

// 9600 bit/s 8N1, receiver and transmitter on; `interrupts` adds UCSR0B's interrupt enables.
static inline void SetUpLine(uint8_t interrupts)
{
    // The high half first: the rate takes effect when the low half is written.
    UBRR0H = static_cast<uint8_t>(BitRateSetting >> 8);
    UBRR0L = static_cast<uint8_t>(BitRateSetting & 0xFF);
    UCSR0A = 0;                         // no double speed, whatever a bootloader left
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00); // 8 data bits, no parity, 1 stop bit
    UCSR0B = static_cast<uint8_t>(interrupts | _BV(RXEN0) | _BV(TXEN0));
}
