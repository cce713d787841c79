#pragma once

#include "serial_line.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

// A scripted serial line: bytes the board "sent" wait in `pending` until read, and every write
// and pause lands on one timeline such as "02 ~5ms FE FF" so ordering is checked at a glance.
class FakeLine : public core::SerialLine
{
  public:
    bool WriteChar(std::uint8_t byte) override
    {
        if (failWrites > 0 && passWrites > 0) {
            --passWrites;
        } else if (failWrites > 0) {
            --failWrites;
            Log("!" + Hex(byte));
            throw std::runtime_error("write failed");
        }
        Log(Hex(byte));
        return true;
    }

    std::string ReadText() override
    {
        if (failReads > 0) {
            --failReads;
            throw std::runtime_error("read failed");
        }
        ++reads;
        std::string taken;
        taken.swap(pending);
        return taken;
    }

    void Sleep(std::chrono::milliseconds pause) { Log("~" + std::to_string(pause.count()) + "ms"); }

    // "10FF00" -> the three bytes; scripts name bytes in hex.
    static std::string Bytes(const std::string &hex)
    {
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return bytes;
    }

    static std::string Hex(std::uint8_t byte)
    {
        char text[3];
        std::snprintf(text, sizeof text, "%02X", byte);
        return text;
    }

    std::string pending; // received and not yet read
    std::string timeline;
    int failWrites = 0; // this many writes throw, once passWrites more have succeeded
    int passWrites = 0;
    int failReads = 0; // the next this many reads throw
    int reads = 0;

  private:
    void Log(const std::string &event)
    {
        if (!timeline.empty())
            timeline += ' ';
        timeline += event;
    }
};
