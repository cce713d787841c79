/*
 * Decodes raw bytes into arguments, calls the real text function and its reference with them, and
 * describes any difference. The checks keep no state between calls, and each counts as one event,
 * except for an empty layout input, which counts as none.
 */
#include "tests/fuzz/text_check.h"

#include "core/reading.h"
#include "display/indicator_layout.h"
#include "tests/fuzz/text_reference.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

CheckResult CheckVoltsText(const std::uint8_t *data, std::size_t size)
{
    std::uint32_t bits = 0;
    // With fewer than four bytes the rest of the pattern stays zero. Every bit pattern is
    // accepted, including NaN and the infinities.
    std::memcpy(&bits, data, std::min(size, sizeof bits));
    float volts = 0;
    std::memcpy(&volts, &bits, sizeof volts);
    const char separator = size > 4 && data[4] % 2 ? ',' : '.';
    const std::string real = core::VoltsToText(volts, separator);
    const std::string expected = reference::VoltsText(volts, separator);
    if (real == expected)
        return {1, {}};
    char hex[16];
    // The bits identify the input exactly, even where several floats share a text, as NaNs do.
    std::snprintf(hex, sizeof hex, "%08X", bits);
    return {1, std::string("bits 0x") + hex + ": \"" + real + "\", exactly \"" + expected + "\""};
}

CheckResult CheckIndicatorLayout(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return {0, {}};
    const int cells = data[0] % 9;
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    if (display::LayoutIndicatorCells(text, cells) == reference::IndicatorCells(text, cells))
        return {1, {}};
    return {1, "cells " + std::to_string(cells) + ", text \"" + std::string(text) +
                   "\" laid out differently"};
}
