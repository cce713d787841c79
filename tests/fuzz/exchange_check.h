#pragma once

#include "tests/fuzz/check_result.h"

#include <cstdint>

// Decodes a byte string into exchange events and applies each to both real exchanges and to
// their references (exchange_reference.h), comparing every field, every byte written and every
// error after every event. Events, one opcode byte each (value % 8):
//   0 tick                      1 k = 1..4 bytes arrive (values follow), then the handler runs
//   2 the handler runs again    3 the next write is refused
//   4 the next write fails      5 the next read fails
//   6 disconnect                7 connect
CheckResult CheckExchanges(const std::uint8_t *data, std::size_t size);
