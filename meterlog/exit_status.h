#pragma once

namespace meterlog
{

// What meterlog's exit status tells a script.
enum ExitStatus : int {
    Finished = 0,        // count or time reached, or ended by SIGINT/SIGTERM; the summary printed
    UsageError = 2,      // the command line is wrong
    PortNotOpened = 3,   // the port cannot be opened
    DeviceLost = 4,      // the device went away while logging
    RecordFailed = 5,    // the record cannot be written (or, for --summary, read)
    NoReadings = 6,      // the run ended without a reading recorded (for --summary: none in it)
    PublishRefused = 7,  // the MQTT broker of --publish refused the login
    NotAllPublished = 8, // done, but some readings never reached the --publish broker
};

} // namespace meterlog
