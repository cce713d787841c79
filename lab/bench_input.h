#pragma once

#include <QByteArrayView>

#include <array>
#include <optional>

namespace lab
{

// A bench's inputs by their topic level: A0..A3 (quadmeter, meterlog) and "reading" (unimeter,
// meterlog --single), in this order wherever a bench's inputs are listed.
inline constexpr int InputCount = 5;
inline constexpr int SingleInput = 4; // "reading": the record line leaves its input empty

inline constexpr std::array<const char *, InputCount> InputNames = {"A0", "A1", "A2", "A3",
                                                                    "reading"};

inline std::optional<int> InputOfLevel(QByteArrayView level)
{
    for (int i = 0; i < InputCount; ++i)
        if (level == QByteArrayView(InputNames[std::size_t(i)]))
            return i;
    return std::nullopt;
}

} // namespace lab
