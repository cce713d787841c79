#pragma once

#include "publish/publish_options.h"
#include "translations/language.h"

#include <QByteArray>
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
    // --publish URL with --qos, --ca-file and the password (--password-file, else
    // METER_MQTT_PASSWORD): publish each reading to an MQTT broker. Nothing when not given.
    std::optional<mqtt::PublishOptions> publish;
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
    // The topics its readings are published on, for --help ("prefix/reading").
    QString readingTopics;
};

// Reads the arguments (the program's own name first, Qt's own options already taken out).
// environmentPassword is METER_MQTT_PASSWORD's value (nothing when unset). Looks at nothing but
// its parameters and the files --password-file and --ca-file name, so that a password file that
// cannot be read is a mistake on the command line like any other.
CommandLineOutcome ParseCommandLine(const QStringList &arguments, const ProgramInfo &program,
                                    const std::optional<QByteArray> &environmentPassword);
// The same with this process's METER_MQTT_PASSWORD.
CommandLineOutcome ParseCommandLine(const QStringList &arguments, const ProgramInfo &program);

// The arguments without the window system's own options (-platform xcb, -style fusion, ...),
// which Qt takes for itself when the application starts. Reading what is left before the window
// system starts answers --help, --version and every mistake without a display.
QStringList WithoutWindowSystemOptions(const QStringList &arguments);

// The version of this build, from the project's declaration.
QString MetersVersion();

} // namespace platform
