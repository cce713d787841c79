// Entry point that starts timers 1 and 2 the way the Arduino core's start-up does before
// setup() (8-bit phase-correct PWM, clock / 64, no interrupts) and then runs the board's own
// sketch. The timers keep counting while the chip sleeps, so the harness sees events all the
// time that wake nothing.
#include <avr/io.h>

void setup();
void loop();

static void StartTimersAsTheArduinoCoreDoes()
{
    TCCR1B = 0;
    TCCR1B |= _BV(CS11) | _BV(CS10);
    TCCR1A |= _BV(WGM10);
    TCCR2B |= _BV(CS22);
    TCCR2A |= _BV(WGM20);
}

int main()
{
    StartTimersAsTheArduinoCoreDoes();
    setup();
    for (;;)
        loop();
}
