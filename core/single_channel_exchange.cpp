#include "core/single_channel_exchange.h"

#include "core/exchange_byte.h"
#include "core/reading.h"

namespace core
{

void SingleChannelExchange::Tick()
{
    // A refused request gets no reply; the state waits for it all the same, as for a lost one,
    // and the next tick asks again.
    line_.WriteChar(RequestByte);
    RxState = LowByteDue;
}

std::optional<float> SingleChannelExchange::Arrival()
{
    switch (RxState) {
    case LowByteDue:
        LowByte = TakeReply(line_, RxText);
        // The high byte is due whether or not the line takes the request for it.
        RxState = HighByteDue;
        line_.WriteChar(NextByte);
        return std::nullopt;
    case HighByteDue:
        HighByte = TakeReply(line_, RxText);
        RxState = Idle;
        return ReadingToVolts(HighByte, LowByte);
    default:
        // Idle: the input stays pending and the next request's read takes it.
        return std::nullopt;
    }
}

} // namespace core
