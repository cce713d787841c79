#include "tests/fuzz/text_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace reference
{

namespace
{

// A natural number as decimal digits, least significant first.
class BigDecimal
{
  public:
    explicit BigDecimal(std::uint32_t n)
    {
        do {
            digits_.push_back(static_cast<int>(n % 10));
            n /= 10;
        } while (n != 0);
    }
    void MultiplyBy(int factor)
    {
        int carry = 0;
        for (int &d : digits_) {
            const int v = d * factor + carry;
            d = v % 10;
            carry = v / 10;
        }
        for (; carry != 0; carry /= 10)
            digits_.push_back(carry % 10);
    }
    // Most significant first, no leading zeros.
    std::string Text() const
    {
        std::string text;
        for (auto it = digits_.rbegin(); it != digits_.rend(); ++it)
            if (!text.empty() || *it != 0)
                text.push_back(static_cast<char>('0' + *it));
        return text;
    }

  private:
    std::vector<int> digits_;
};

// |x| = 0.digits * 10^exponent exactly, digits without leading or trailing zeros.
struct Exact {
    std::string digits;
    int exponent = 0;
};

Exact exactDecimal(float x)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint32_t field = (bits >> 23) & 0xFF;
    std::uint32_t significand = bits & 0x7FFFFF;
    int power = -149; // x = significand * 2^power
    if (field != 0) {
        significand |= 0x800000;
        power = static_cast<int>(field) - 150;
    }
    BigDecimal n(significand);
    int decimals = 0; // x = n / 10^decimals
    for (; power > 0; --power)
        n.MultiplyBy(2);
    for (; power < 0; ++power, ++decimals)
        n.MultiplyBy(5);
    Exact e;
    e.digits = n.Text();
    e.exponent = static_cast<int>(e.digits.size()) - decimals;
    while (e.digits.size() > 1 && e.digits.back() == '0')
        e.digits.pop_back();
    return e;
}

// Adds one unit in the last place of the first `count` digits; a carry out of the first digit
// leaves "1" and raises the exponent.
void roundUp(Exact &e, std::size_t count)
{
    e.digits.resize(count);
    for (std::size_t i = count; i-- > 0;) {
        if (e.digits[i] != '9') {
            ++e.digits[i];
            return;
        }
        e.digits[i] = '0';
    }
    e.digits = "1";
    ++e.exponent;
}

} // namespace

std::string VoltsText(float volts, char separator)
{
    if (std::isnan(volts))
        return "NAN";
    if (std::isinf(volts))
        return volts < 0 ? "-INF" : "INF";
    if (volts == 0.0f)
        return "0";
    Exact e = exactDecimal(volts);
    // 18 significant digits, to nearest; an exact tie goes to the even digit.
    if (e.digits.size() > 18) {
        const char next = e.digits[18];
        const bool beyond = e.digits.find_first_not_of('0', 19) != std::string::npos;
        const bool up = next > '5' || (next == '5' && (beyond || (e.digits[17] - '0') % 2 == 1));
        if (up)
            roundUp(e, 18);
        else
            e.digits.resize(18);
    }
    // Then 15, a 16th digit of 5 or more rounding up.
    if (e.digits.size() > 15) {
        if (e.digits[15] >= '5')
            roundUp(e, 15);
        else
            e.digits.resize(15);
    }
    while (e.digits.size() > 1 && e.digits.back() == '0')
        e.digits.pop_back();

    std::string text = volts < 0 ? "-" : "";
    const std::string &d = e.digits;
    const int E = e.exponent;
    if (E > 15 || E < -3) {
        text += d[0];
        if (d.size() > 1)
            text += separator + d.substr(1);
        text += 'E' + std::to_string(E - 1);
    } else if (E <= 0) {
        text += std::string("0") + separator + std::string(static_cast<std::size_t>(-E), '0') + d;
    } else {
        std::string whole = d.substr(0, std::min<std::size_t>(d.size(), E));
        whole.resize(static_cast<std::size_t>(E), '0');
        text += whole;
        if (d.size() > static_cast<std::size_t>(E))
            text += separator + d.substr(static_cast<std::size_t>(E));
    }
    return text;
}

std::vector<display::IndicatorCell> IndicatorCells(std::string_view text, int cells)
{
    const auto isPoint = [](char c) { return c == '.' || c == ','; };
    // Each cell the text needs, in order: a point right after a character that is not a point
    // lights that character's point; every other character is a cell of its own (a point alone
    // there shows only its point).
    std::vector<display::IndicatorCell> needed;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isPoint(text[i]) && i > 0 && !isPoint(text[i - 1]))
            needed.back().point = true;
        else if (isPoint(text[i]))
            needed.push_back({' ', true});
        else
            needed.push_back({text[i], false});
    }
    if (cells <= 0)
        return {};
    // Short texts right-aligned on blanks, long ones cut after the last cell.
    std::vector<display::IndicatorCell> shown;
    if (needed.size() < static_cast<std::size_t>(cells))
        shown.assign(static_cast<std::size_t>(cells) - needed.size(), display::IndicatorCell{});
    for (const auto &cell : needed)
        if (shown.size() < static_cast<std::size_t>(cells))
            shown.push_back(cell);
    return shown;
}

} // namespace reference
