#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace boardsim
{

struct Options {
    std::vector<std::pair<int, std::uint16_t>> readings; // input, reading held there
    bool fixed = false;
    double delayMs = 0;       // before each reply byte
    unsigned dropEvery = 0;   // 0: drop nothing
    double unsolicitedMs = 0; // 0: never
    std::uint8_t unsolicitedByte = 0x5A;
    unsigned garbage = 0; // bytes after each reply
    bool pace = false;    // each byte takes a 9600 bit/s byte time on its way, both ways
    std::string link;
    std::string log;
    bool help = false;
    bool version = false;
};

// Parses the command line; on a mistake returns nothing and sets error.
std::optional<Options> ParseOptions(const std::vector<std::string> &args, std::string &error);

// "N=READING" or "N=VOLTSV" (volts on the 55 V scale, e.g. "1=27.5V"): the input and reading.
std::optional<std::pair<int, std::uint16_t>> ParseAssignment(const std::string &text, bool volts);

const char *UsageText();

} // namespace boardsim
