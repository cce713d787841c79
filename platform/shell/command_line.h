#pragma once

#include "platform/shell/language.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace platform
{

// What a window program was asked on its command line.
struct CommandLine {
    // --ports LIST: the port list for this run, with the meaning of METER_PORTS (and in its
    // place). Null when not given.
    QString ports;
    // --connect[=N]: once the window is up, pick port N in the list and press the connect button.
    std::optional<int> connect;
    // --record FILE: append each reading to this CSV file. Empty when not given.
    QString record;
    // --trend: open the trend window beside the meter at start.
    bool trend = false;
    // --lang es|en: the windows' language, whatever the user's. Nothing when not given.
    std::optional<Language> language;
};

// The outcome of reading the command line: run the window with the options, or end at once
// with a text for standard output (help, version) or standard error (a mistake).
struct CommandLineOutcome {
    enum class Action { Run, Exit };
    Action action = Action::Run;
    int exitCode = 0;
    QString output; // for standard output
    QString error;  // for standard error
    CommandLine options;
};

// The program as its command line presents it.
struct ProgramInfo {
    QString name;    // "unimeter"
    QString summary; // one line for --help
    QString version; // "1.0.0"
};

// Reads the arguments (the program's own name first, Qt's own options already taken out).
// Pure: looks at nothing but its parameters.
CommandLineOutcome ParseCommandLine(const QStringList &arguments, const ProgramInfo &program);

// The arguments without the window system's own options (-platform xcb, -style fusion, ...),
// which Qt takes for itself when the application starts. Reading what is left before the window
// system starts answers --help, --version and every mistake without a display.
QStringList WithoutWindowSystemOptions(const QStringList &arguments);

// The version of this build, from the project's declaration.
QString MetersVersion();

} // namespace platform
