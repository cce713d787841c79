#pragma once

#include "core/record_line.h"
#include "publish/publish_options.h"
#include "trend/plot_rendering.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

namespace meterlog
{

struct LogOptions {
    enum class Action { Log, Summary, Plot, Help, Version };
    Action action = Action::Log;

    // Where the board is: a device, or port N of a list of devices (like METER_PORTS), or
    // port N of the ports present (METER_PORTS, else the serial ports, USB first).
    QString device;
    std::optional<QString> ports;
    int port = 1;

    bool single = false;                          // unimeter's exchange instead of quadmeter's
    std::optional<std::uint8_t> input;            // with single: picked once at connect
    std::vector<std::uint8_t> inputs{0, 1, 2, 3}; // polled in this order
    // Per request; absent: 100 ms single, 50 ms per input; 0: as fast as the board answers.
    std::optional<std::chrono::milliseconds> period;
    bool reconnect = false; // a board that goes away is waited for, not the end of the run

    std::optional<long long> count;                    // readings, then end
    std::optional<std::chrono::milliseconds> duration; // then end

    core::RecordFormat format = core::RecordFormat::Csv;
    QString output; // empty: standard output

    // --publish and its options: every reading also goes to an MQTT broker.
    std::optional<platform::mqtt::PublishOptions> publish;

    QString summaryFile;

    trend::PlotRequest plot; // --plot RECORD --output FILE [--size] [--inputs] [--from] [--to]

    // The poll period; zero when each request follows the last reading at once.
    std::chrono::milliseconds Period() const;
    bool AsFastAsAnswered() const { return Period().count() == 0; }
    // How long one reading takes as a rule: the period, or at period 0 what its bytes (and the
    // four-channel pause) take on the line. Rounded down, so that a queue sized by it holds at
    // least as long as asked.
    std::chrono::milliseconds TimePerReading() const;
};

struct ParsedOptions {
    std::optional<LogOptions> options;
    QString error; // why the command line was refused
};

// arguments as QCoreApplication::arguments() gives them, the program first.
ParsedOptions ParseLogOptions(const QStringList &arguments);

QString HelpText();

} // namespace meterlog
