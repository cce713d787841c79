#pragma once

#include "core/record_line.h"
#include "platform/readings/trend/plot_rendering.h"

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
    std::chrono::milliseconds period{0};          // per request; 0: the meter's own poll period

    std::optional<long long> count;                    // readings, then end
    std::optional<std::chrono::milliseconds> duration; // then end

    core::RecordFormat format = core::RecordFormat::Csv;
    QString output; // empty: standard output

    QString summaryFile;

    trend::PlotRequest plot; // --plot RECORD --output FILE [--size] [--inputs] [--from] [--to]

    std::chrono::milliseconds Period() const;
};

struct ParsedOptions {
    std::optional<LogOptions> options;
    QString error; // why the command line was refused
};

// arguments as QCoreApplication::arguments() gives them, the program first.
ParsedOptions ParseLogOptions(const QStringList &arguments);

QString HelpText();

} // namespace meterlog
