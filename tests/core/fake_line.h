#pragma once

#include "core/serial_line.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// A scripted serial line with the real line's contract: bytes the board "sent" wait in
// `pending` until read, a refused write returns false and never throws, and every write and
// pause lands on one timeline such as "02 ~5ms FE !FF" (a refused byte marked "!") so ordering
// is checked at a glance.
class FakeLine : public core::SerialLine
{
  public:
    bool WriteChar(std::uint8_t byte) override
    {
        if (refuseWrites > 0 && passWrites > 0) {
            --passWrites;
        } else if (refuseWrites > 0) {
            --refuseWrites;
            Log(Hex(byte), '!');
            return false;
        }
        Log(Hex(byte));
        return true;
    }

    std::string ReadText() override
    {
        ++reads;
        std::string taken;
        taken.swap(pending);
        return taken;
    }

    void Sleep(std::chrono::milliseconds pause) { Log(std::to_string(pause.count()) + "ms", '~'); }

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
    int refuseWrites = 0; // this many writes are refused, once passWrites more were taken
    int passWrites = 0;
    int reads = 0;

  private:
    void Log(const std::string &event, char mark = 0)
    {
        if (!timeline.empty())
            timeline += ' ';
        if (mark != 0)
            timeline += mark;
        timeline += event;
    }
};
