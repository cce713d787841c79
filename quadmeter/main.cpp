/*
 * Starts the four-channel meter by handing the program's description and a callback that builds
 * its window to the shared application runner, whose result is the exit code.
 */
#include "shell/application.h"
#include "quadmeter/tform1.h"

int main(int argc, char **argv)
{
    const platform::ProgramInfo program{
        QStringLiteral("quadmeter"),
        QStringLiteral("Four-channel voltmeter: inputs A0 to A3 of an Arduino-class board."),
        platform::MetersVersion(), QStringLiteral("prefix/A0..prefix/A3")};
    return platform::Application::Run(
        argc, argv, program, QStringLiteral("ZE_3R"), [](const platform::CommandLine &) {
            return platform::MainWindowOf(std::make_unique<quadmeter::TForm1>());
        });
}
