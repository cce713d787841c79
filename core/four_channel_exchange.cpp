#include "four_channel_exchange.h"

#include "exchange_byte.h"
#include "reading.h"

#include <thread>
#include <utility>

namespace core
{

FourChannelExchange::FourChannelExchange(SerialLine &line, Sleeper sleeper)
    : line_(line), sleep_(std::move(sleeper))
{
    if (!sleep_)
        sleep_ = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
}

void FourChannelExchange::Tick()
{
    // A failed channel-byte write throws here and skips the pause and the request.
    line_.WriteChar(Channel);
    sleep_(ChannelPause);
    line_.WriteChar(RequestByte);
}

std::optional<FourChannelExchange::Reading> FourChannelExchange::Arrival()
{
    switch (RxState) {
    case 0:
        RxText = line_.ReadText();
        LowByte = FirstByte(RxText);
        // Advanced before the write, so a failed write still takes the next byte as high byte.
        RxState = 1;
        line_.WriteChar(NextByte);
        return std::nullopt;
    case 1: {
        RxText = line_.ReadText();
        HighByte = FirstByte(RxText);
        const Reading reading{Channel, ReadingToVolts(HighByte, LowByte)};
        RxState = 0;
        // Wrap on anything out of range too, so the channel always names one of the gauges.
        ++Channel;
        if (Channel >= ChannelCount)
            Channel = 0;
        return reading;
    }
    default:
        return std::nullopt;
    }
}

} // namespace core
