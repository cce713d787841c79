#include "single_channel_exchange.h"

#include "exchange_byte.h"
#include "reading.h"

namespace core
{

void SingleChannelExchange::Tick()
{
    // The state changes only once the request was taken: a failed write leaves it as it was.
    line_.WriteChar(RequestByte);
    RxState = 1;
}

std::optional<float> SingleChannelExchange::Arrival()
{
    switch (RxState) {
    case 1:
        RxText = line_.ReadText();
        LowByte = FirstByte(RxText);
        // Advanced before the write, so a failed write still waits for the high byte.
        RxState = 2;
        line_.WriteChar(NextByte);
        return std::nullopt;
    case 2:
        RxText = line_.ReadText();
        HighByte = FirstByte(RxText);
        RxState = 0;
        return ReadingToVolts(HighByte, LowByte);
    default:
        // Idle: the input stays pending and the next request's read takes it.
        return std::nullopt;
    }
}

} // namespace core
