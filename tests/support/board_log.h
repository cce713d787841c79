#pragma once

#include <QString>

#include <vector>

// The simulated board's --log: one line "<seconds> <hex byte>" per byte it received, stamped
// when it read the byte. Bytes read together carry the same stamp.
struct LoggedByte {
    double seconds;
    unsigned byte;
};

// Every complete line of the log so far (empty when there is no log yet).
std::vector<LoggedByte> ReadBoardLog(const QString &path);

// For each channel byte (0..3) followed by its request 0xFE: how long after the channel byte the
// board read the request. A board that reads late shortens or hides a pause, never makes one.
std::vector<double> RequestPauses(const std::vector<LoggedByte> &log);

// The channel bytes in the order the board got them, a repeat of the same input folded into one.
std::vector<int> NamedChannels(const std::vector<LoggedByte> &log);
