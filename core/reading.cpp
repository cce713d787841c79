#include "core/reading.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace core
{

namespace
{

std::atomic<char> separator_{'.'};

// Significant digits kept of the exact value before the final rounding to 15.
constexpr int WideDigits = 18;
constexpr int Precision = 15;

} // namespace

float ReadingToVolts(std::uint8_t HighByte, std::uint8_t LowByte)
{
    float v = static_cast<float>(ReadingOf(HighByte, LowByte));
    // Both products are formed in extended precision and only the result is rounded to float.
    v = static_cast<float>(static_cast<long double>(v) * ConverterFullScale * ConverterStep);
    // One rounding to float after the product: this keeps every result at reading * 55 / 1024.
    v = static_cast<float>(InputScale * static_cast<long double>(v));
    return v;
}

std::string VoltsToText(float volts, char separator)
{
    return NumberToText(static_cast<double>(volts), separator);
}

std::string NumberToText(double value, char separator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0.0)
        return "0";

    // Exact value of the float (widening is exact), rounded to nearest at 18 significant digits.
    // std::to_chars is independent of the C library locale that QApplication switches.
    char buf[40];
    const double wide = std::fabs(value);
    const auto res =
        std::to_chars(buf, buf + sizeof buf, wide, std::chars_format::scientific, WideDigits - 1);
    // Layout: d '.' 17 digits 'e' sign exponent-digits.
    char digits[WideDigits + 1];
    digits[0] = buf[0];
    for (int i = 1; i < WideDigits; ++i)
        digits[i] = buf[i + 1];
    const char *p = buf + WideDigits + 2; // past the 'e'
    const bool negExp = *p == '-';
    ++p;
    int exp10 = 0;
    for (; p < res.ptr; ++p)
        exp10 = exp10 * 10 + (*p - '0');
    if (negExp)
        exp10 = -exp10;
    int E = exp10 + 1; // value = 0.d1d2... * 10^E

    // Then to 15 digits, a 16th digit of 5 or more rounding up.
    int count = Precision;
    if (digits[Precision] >= '5') {
        int i = Precision - 1;
        while (i >= 0 && digits[i] == '9') {
            digits[i] = '0';
            --i;
        }
        if (i < 0) {
            digits[0] = '1';
            count = 1;
            ++E;
        } else {
            ++digits[i];
        }
    }
    while (count > 1 && digits[count - 1] == '0')
        --count;

    std::string text;
    text.reserve(24);
    if (value < 0)
        text.push_back('-');
    if (E > Precision || E < -3) {
        text.push_back(digits[0]);
        if (count > 1) {
            text.push_back(separator);
            text.append(digits + 1, digits + count);
        }
        text.push_back('E');
        const int shown = E - 1;
        char expBuf[8];
        const auto expRes = std::to_chars(expBuf, expBuf + sizeof expBuf, shown);
        text.append(expBuf, expRes.ptr);
    } else if (E <= 0) {
        text.push_back('0');
        text.push_back(separator);
        text.append(static_cast<std::size_t>(-E), '0');
        text.append(digits, digits + count);
    } else {
        if (count <= E) {
            text.append(digits, digits + count);
            text.append(static_cast<std::size_t>(E - count), '0');
        } else {
            text.append(digits, digits + E);
            text.push_back(separator);
            text.append(digits + E, digits + count);
        }
    }
    return text;
}

std::string VoltsToText(float volts)
{
    return VoltsToText(volts, DecimalSeparator());
}

char DecimalSeparator()
{
    return separator_.load(std::memory_order_relaxed);
}

void SetDecimalSeparator(char separator)
{
    separator_.store(separator, std::memory_order_relaxed);
}

} // namespace core
