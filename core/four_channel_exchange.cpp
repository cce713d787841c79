#include "core/four_channel_exchange.h"

#include "core/exchange_byte.h"
#include "core/reading.h"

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
    if (!line_.WriteChar(Channel))
        return;
    sleep_(ChannelPause);
    line_.WriteChar(RequestByte);
}

std::optional<FourChannelExchange::Reading> FourChannelExchange::Arrival()
{
    switch (RxState) {
    case LowByteDue:
        LowByte = TakeReply(line_, RxText);
        // The next byte is taken as the high byte whether or not the line takes the request.
        RxState = HighByteDue;
        line_.WriteChar(NextByte);
        return std::nullopt;
    case HighByteDue: {
        HighByte = TakeReply(line_, RxText);
        const Reading reading{Channel, ReadingToVolts(HighByte, LowByte)};
        RxState = LowByteDue;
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
