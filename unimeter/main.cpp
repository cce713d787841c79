/*
 * Starts the one-channel meter: it describes the program, then hands the command line and a way to
 * make the window to the shared application code, whose result becomes the exit code.
 */
#include "shell/application.h"
#include "unimeter/tform1.h"

int main(int argc, char **argv)
{
    const platform::ProgramInfo program{
        QStringLiteral("unimeter"),
        QStringLiteral(
            "One-channel voltmeter: one input of an Arduino-class board on a serial port."),
        platform::MetersVersion(),
        // Which input the board reads is not known to the window.
        QStringLiteral("prefix/reading")};
    return platform::Application::Run(
        argc, argv, program, QStringLiteral("ZA_DURE"), [](const platform::CommandLine &) {
            return platform::MainWindowOf(std::make_unique<unimeter::TForm1>());
        });
}
