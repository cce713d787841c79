#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace lab
{

// An input's latest readings as they came (time and raw reading), so that an exact repeat is
// told from a reading that only comes out of time order. A repeat is a QoS 1 message delivered
// again or a logger sending again what the broker never confirmed: at most its window of
// unconfirmed readings (100) back. Bounded: the oldest goes.
class RecentReadings
{
  public:
    static constexpr std::size_t Readings = 128;

    bool Holds(std::int64_t utcMilliseconds, std::uint16_t raw) const;
    void Add(std::int64_t utcMilliseconds, std::uint16_t raw);

  private:
    struct Entry {
        std::int64_t utcMilliseconds = 0;
        std::uint16_t raw = 0;
    };
    std::array<Entry, Readings> entries_{};
    std::size_t count_ = 0;
    std::size_t next_ = 0;
};

} // namespace lab
