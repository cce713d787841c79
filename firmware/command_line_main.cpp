// Entry point for the command-line build of the sketch; the Arduino IDE supplies its own.
void setup();
void loop();

int main()
{
    setup();
    for (;;)
        loop();
}
