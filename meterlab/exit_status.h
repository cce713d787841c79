#pragma once

namespace lab
{

// What meterlab's exit status tells a script (and the help and the manual say).
enum ExitStatus : int {
    Finished = 0,         // ended by SIGINT or SIGTERM, everything flushed
    UsageError = 2,       // the command line is wrong
    PageNotServed = 3,    // the page's port cannot be opened
    BrokerNotStarted = 4, // its own Mosquitto did not start (or is not installed)
    StateUnusable = 5,    // the state folder or the session in it cannot be used
    LoginRefused = 6,     // the broker of --broker refused the login
    StateInUse = 7,       // another meterlab runs on the same state folder
};

} // namespace lab
