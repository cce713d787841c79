#include "core/four_channel_exchange.h"

#include "core/exchange_byte.h"
#include "core/reading.h"

#include <algorithm>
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

void FourChannelExchange::SetInputs(std::vector<std::uint8_t> inputs)
{
    inputs_ = inputs.empty() ? std::vector<std::uint8_t>{0, 1, 2, 3} : std::move(inputs);
    Channel = inputs_.front();
}

void FourChannelExchange::Tick()
{
    if (!line_.WriteChar(Channel))
        return;
    sleep_(ChannelPause);
    line_.WriteChar(RequestByte);
}

Taken FourChannelExchange::Arrival()
{
    switch (RxState) {
    case LowByteDue: {
        const auto low = TakeReply(line_, RxText);
        if (!low)
            return {Taken::What::Nothing};
        LowByte = *low;
        // The next byte is taken as the high byte whether or not the line takes the request.
        RxState = HighByteDue;
        line_.WriteChar(NextByte);
        return {Taken::What::LowByte, RxText.size(), Channel};
    }
    case HighByteDue: {
        const auto high = TakeReply(line_, RxText);
        if (!high)
            return {Taken::What::Nothing};
        HighByte = *high;
        const Taken reading{Taken::What::Reading, RxText.size(), Channel,
                            ReadingOf(HighByte, LowByte), ReadingToVolts(HighByte, LowByte)};
        RxState = LowByteDue;
        Channel = nextInput();
        return reading;
    }
    default:
        return {Taken::What::Nothing};
    }
}

std::uint8_t FourChannelExchange::nextInput() const
{
    // The one after Channel in the list, from the start after the last one; also from the start
    // when Channel is none of the list (out of range, say), so that it always names one of them.
    const auto at = std::find(inputs_.begin(), inputs_.end(), Channel);
    return (at == inputs_.end() || at + 1 == inputs_.end()) ? inputs_.front() : *(at + 1);
}

} // namespace core
