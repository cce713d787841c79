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

Taken SingleChannelExchange::Arrival()
{
    switch (RxState) {
    case LowByteDue: {
        const auto low = TakeReply(line_, RxText);
        if (!low)
            return {Taken::What::Nothing};
        LowByte = *low;
        // The high byte is due whether or not the line takes the request for it.
        RxState = HighByteDue;
        line_.WriteChar(NextByte);
        return {Taken::What::LowByte, RxText.size()};
    }
    case HighByteDue: {
        const auto high = TakeReply(line_, RxText);
        if (!high)
            return {Taken::What::Nothing};
        HighByte = *high;
        RxState = Idle;
        return {Taken::What::Reading, RxText.size(), NoInput, ReadingOf(HighByte, LowByte),
                ReadingToVolts(HighByte, LowByte)};
    }
    default:
        // Idle: the input stays pending and the next request's read takes it.
        return {Taken::What::Nothing};
    }
}

} // namespace core
