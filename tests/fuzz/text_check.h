#pragma once

#include "tests/fuzz/check_result.h"

#include <cstdint>

// The reading text of any float bit pattern (4 bytes, then a separator byte: odd gives a comma)
// against the exact reference.
CheckResult CheckVoltsText(const std::uint8_t *data, std::size_t size);

// The indicator's cells for any text (first byte: the number of cells, 0..8; the rest: the
// text) against the reference.
CheckResult CheckIndicatorLayout(const std::uint8_t *data, std::size_t size);
