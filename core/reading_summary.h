#pragma once

#include "core/record_line.h"

#include <string>

namespace core
{

// A reading as a person reads it out or pastes it into a report: local time to the second, the
// input (none for the single-channel meter), the volts to two decimals (the converter's step is
// 0.054 V) with the given decimal separator, e.g. "2026-12-16 14:03:05  A2  36,13 V".
std::string ReadingSummary(const RecordEntry &entry, char separator);

} // namespace core
