#pragma once

#include <QString>

#include <vector>

// What boardsim --log wrote: each byte the board received, with the time it came.
struct LoggedByte {
    double seconds;
    unsigned byte;
};

std::vector<LoggedByte> ReadBoardLog(const QString &path);
