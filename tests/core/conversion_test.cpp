/*
 * Checks the path from a two-byte reading to a float in volts and on to decimal text. Sweeps over
 * the 16-bit range compare the results with separate arithmetic done here, while tables pin chosen
 * readings and format limits to fixed bits and strings. The sweeps over text start from
 * ExpectedVolts, not from ReadingToVolts, so a fault in one step does not hide in the other. The
 * last test changes the process-wide separator, which its fixture restores.
 */
#include "core/reading.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

namespace
{

// reading * 55 is below 2^24, so it is exact in float and the scaling by 2^-10 is exact too.
float ExpectedVolts(std::uint32_t reading)
{
    // For reading 512 this is 28160 scaled by 2^-10, which is 27.5.
    return std::ldexp(static_cast<float>(reading * 55u), -10);
}

// reading * 55 / 1024 has at most ten decimals: reading * 55 * 10^10 / 1024 is an integer.
std::string ExpectedText(std::uint32_t reading, char separator)
{
    constexpr std::uint64_t TenPow10 = 10'000'000'000ULL;
    // Widened to 64 bits before multiplying: the largest product, 65535 * 55 * 10^10, is about 3.6
    // * 10^16 and would overflow 32 bits.
    const std::uint64_t scaled = std::uint64_t{reading} * 55u * TenPow10 / 1024u;
    std::string text = std::to_string(scaled / TenPow10);
    std::string fraction = std::to_string(scaled % TenPow10);
    // to_string drops leading zeros, which count in a fraction. Reading 1 gives 537109375, nine
    // digits, and needs one zero in front to become 0.0537109375. The remainder is below 10^10, so
    // it has at most ten digits and the subtraction cannot wrap.
    fraction.insert(0, 10 - fraction.size(), '0');
    // Reading 512 leaves 5000000000, trimmed to 5. Reading 1024 leaves only zeros, so the fraction
    // becomes empty and the text is 55 with no separator.
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += separator + fraction;
    return text;
}

float FromBits(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// Tests that change the process-wide separator put it back.
class DecimalSeparatorTest : public ::testing::Test
{
  protected:
    // Runs even when an assertion in the test fails, so later tests in the same process still
    // start from the full stop.
    void TearDown() override { core::SetDecimalSeparator('.'); }
};

} // namespace

TEST(InputScale, HeldAsTheExtendedValueBitForBit)
{
    // The byte comparison applies only where long double has a 64-bit significand, as in the x87
    // extended format.
    if constexpr (std::numeric_limits<long double>::digits == 64) {
        unsigned char bytes[sizeof(long double)] = {};
        std::memcpy(bytes, &core::InputScale, sizeof bytes);
        std::uint64_t significand = 0;
        // The significand fills the first eight bytes, and the sign and exponent the next two.
        // Bytes after those are padding and are not compared.
        std::memcpy(&significand, bytes, 8);
        std::uint16_t signAndExponent = 0;
        std::memcpy(&signAndExponent, bytes + 8, 2);
        EXPECT_EQ(significand, 0xB000001D87247D14ULL);
        // 0x4002 is 16386; less the bias of 16383 the exponent is 3, so the value lies between 8
        // and 16. The significand's leading 0xB0 stands for 1.375, and 1.375 * 8 is 11.
        EXPECT_EQ(signAndExponent, 0x4002);
    }
    EXPECT_GT(core::InputScale, 11.0000001100000013L);
    EXPECT_LT(core::InputScale, 11.0000001100000014L);
}

TEST(ReadingToVolts, EveryReadingIsExactlyReadingTimes55Over1024)
{
    // The counter is wider than 16 bits on purpose: a 16-bit one would wrap to 0 after 0xFFFF and
    // the loop would not end.
    for (std::uint32_t reading = 0; reading <= 0xFFFF; ++reading) {
        const float volts = core::ReadingToVolts(static_cast<std::uint8_t>(reading >> 8),
                                                 static_cast<std::uint8_t>(reading & 0xFF));
        // Comparing bits is stricter than comparing floats, which would accept -0 for 0. ASSERT
        // stops at the first bad reading instead of reporting thousands.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(volts),
                  std::bit_cast<std::uint32_t>(ExpectedVolts(reading)))
            << "reading " << reading;
    }
}

TEST(VoltsToText, EveryReadingIsItsExactDecimalExpansion)
{
    for (std::uint32_t reading = 0; reading <= 0xFFFF; ++reading) {
        const std::string text = core::VoltsToText(ExpectedVolts(reading), '.');
        ASSERT_EQ(text, ExpectedText(reading, '.')) << "reading " << reading;
        // The longest result has four integer digits, as in 3519, then the separator and ten
        // decimals: 15 characters.
        ASSERT_LE(text.size(), 15u) << "reading " << reading;
    }
}

TEST(VoltsToText, CommaSeparatorOnEveryReading)
{
    // Steps through 0, 7, 14 up to 65534. As 7 shares no factor with 1024, these readings still
    // meet every possible fraction of 1024.
    for (std::uint32_t reading = 0; reading <= 0xFFFF; reading += 7)
        ASSERT_EQ(core::VoltsToText(ExpectedVolts(reading), ','), ExpectedText(reading, ','))
            << "reading " << reading;
}

// Bits and text are written out rather than computed, so the table also guards against a mistake
// in the Expected helpers.
struct TableRow {
    const char *name;
    std::uint8_t high;
    std::uint8_t low;
    std::uint32_t bits;
    const char *text;
};

// Test names carry the row name; print only that instead of raw bytes.
void PrintTo(const TableRow &row, std::ostream *os)
{
    *os << row.name;
}

class ReadingTable : public ::testing::TestWithParam<TableRow>
{
};

TEST_P(ReadingTable, BitsAndText)
{
    const TableRow &row = GetParam();
    // The float goes straight on to VoltsToText, so each row covers both steps together. Row r300
    // is 0x012C: 300 * 55 / 1024 = 16.11328125.
    const float volts = core::ReadingToVolts(row.high, row.low);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(volts), row.bits);
    EXPECT_EQ(core::VoltsToText(volts, '.'), row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, ReadingTable,
    ::testing::Values(TableRow{"r0", 0x00, 0x00, 0x00000000, "0"},
                      TableRow{"r1", 0x00, 0x01, 0x3D5C0000, "0.0537109375"},
                      TableRow{"r2", 0x00, 0x02, 0x3DDC0000, "0.107421875"},
                      TableRow{"r10", 0x00, 0x0A, 0x3F098000, "0.537109375"},
                      TableRow{"r100", 0x00, 0x64, 0x40ABE000, "5.37109375"},
                      TableRow{"r186", 0x00, 0xBA, 0x411FD800, "9.990234375"},
                      TableRow{"r205", 0x00, 0xCD, 0x41302C00, "11.0107421875"},
                      TableRow{"r223", 0x00, 0xDF, 0x413FA400, "11.9775390625"},
                      TableRow{"r224", 0x00, 0xE0, 0x41408000, "12.03125"},
                      TableRow{"r300", 0x01, 0x2C, 0x4180E800, "16.11328125"},
                      TableRow{"r512", 0x02, 0x00, 0x41DC0000, "27.5"},
                      TableRow{"r1000", 0x03, 0xE8, 0x4256D800, "53.7109375"},
                      TableRow{"r1023", 0x03, 0xFF, 0x425BC900, "54.9462890625"},
                      TableRow{"r1024", 0x04, 0x00, 0x425C0000, "55"},
                      TableRow{"r4095", 0x0F, 0xFF, 0x435BF240, "219.9462890625"},
                      TableRow{"r32768", 0x80, 0x00, 0x44DC0000, "1760"},
                      TableRow{"r65535", 0xFF, 0xFF, 0x455BFF24, "3519.9462890625"}),
    [](const auto &info) { return std::string(info.param.name); });

// The value is a double, so that rows can hold numbers no float can represent. A float given
// through FromBits widens to it without change.
struct FormatRow {
    const char *name;
    double value;
    const char *text;
};

// Test names carry the row name; print only that instead of raw bytes.
void PrintTo(const FormatRow &row, std::ostream *os)
{
    *os << row.name;
}

// The rows pin at most 15 significant digits, no trailing zeros, and an exponent without plus sign
// or padding. 1125899906842624 has 16 digits, so its last 4 is rounded away and it becomes
// 1.12589990684262E15.
class GeneralFormat : public ::testing::TestWithParam<FormatRow>
{
};

TEST_P(GeneralFormat, Text)
{
    EXPECT_EQ(core::NumberToText(GetParam().value, '.'), GetParam().text);
}

// Values no reading gives, for the rules of the format itself. Floats are written as their bit
// patterns so the exact value under test is unambiguous.
INSTANTIATE_TEST_SUITE_P(
    Values, GeneralFormat,
    ::testing::Values(
        // Widening is exact: the text shows the float, not the decimal it was meant to be.
        FormatRow{"TenthAsFloat", FromBits(0x3DCCCCCD), "0.100000001490116"},
        FormatRow{"NegativeTenth", -FromBits(0x3DCCCCCD), "-0.100000001490116"},
        FormatRow{"NegativeReading", -27.5, "-27.5"}, FormatRow{"NegativeZero", -0.0, "0"},
        // Exponent limits: E = 15 fixed, 16 scientific; E = -3 fixed, -4 scientific.
        FormatRow{"FifteenIntegerDigits", 562949953421312.0, "562949953421312"},
        FormatRow{"FifteenDigitFloat", FromBits(0x58635FA9), "999999986991104"},
        FormatRow{"SixteenIntegerDigits", 1125899906842624.0, "1.12589990684262E15"},
        FormatRow{"SeventeenDigitFloat", FromBits(0x5A0E1BCA), "1.00000002725642E16"},
        FormatRow{"ThreeLeadingZeros", 0.00048828125, "0.00048828125"},
        FormatRow{"FourLeadingZeros", 0.00006103515625, "6.103515625E-5"},
        FormatRow{"SmallFloat", FromBits(0x2EDBE6FF), "1.00000001335143E-10"},
        FormatRow{"LargestFloat", FromBits(0x7F7FFFFF), "3.40282346638529E38"},
        FormatRow{"SmallestFloat", FromBits(0x00000001), "1.40129846432482E-45"},
        FormatRow{"PowerOfTwoNoFraction", 1048576.0, "1048576"},
        // A 16th digit of 5 or more rounds up and the carry runs through the nines.
        FormatRow{"CarryOutOfFirstDigit", 9.999999999999996447286321199499070644378662109375, "10"},
        FormatRow{"JustBelowCarry", 9.99999999999999467092948179924860596656799316406250,
                  "9.99999999999999"},
        FormatRow{"CarryRaisesExponentToScientific", 9.999999999999996e20, "1E21"},
        FormatRow{"CarryLowersLeadingZeros", 9.999999999999998e-5, "0.0001"},
        FormatRow{"FloatCarryThroughNines", FromBits(0x3D1CC043), "0.0382692925632"},
        FormatRow{"FloatCarryScientific", FromBits(0x35AD0158), "1.28898955154E-6"},
        // Rounding to 18 digits first can make a 16th digit of 4 followed by 99... round up.
        FormatRow{"TwoStepRoundingUp", FromBits(0x3D54977E), "0.051902286708355"},
        FormatRow{"TwoStepRoundingScientific", FromBits(0x315F1E60), "3.24680371477371E-9"},
        FormatRow{"TwoStepRoundingDouble", 2.421072493769445, "2.42107249376945"},
        // Never produced by a meter; documented so that they cannot crash.
        FormatRow{"NotANumber", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        FormatRow{"Infinity", std::numeric_limits<double>::infinity(), "INF"},
        FormatRow{"MinusInfinity", -std::numeric_limits<double>::infinity(), "-INF"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VoltsToText, SeparatorAppearsOnlyWithAFraction)
{
    EXPECT_EQ(core::VoltsToText(27.5f, ','), "27,5");
    EXPECT_EQ(core::VoltsToText(55.0f, ','), "55");
    EXPECT_EQ(core::VoltsToText(0.0f, ','), "0");
    // In scientific form the separator goes into the mantissa, and the exponent part stays the
    // same.
    EXPECT_EQ(core::NumberToText(0.00006103515625, ','), "6,103515625E-5");
    EXPECT_EQ(core::NumberToText(1125899906842624.0, ','), "1,12589990684262E15");
}

TEST(VoltsToText, NonFiniteFloatsDoNotCrash)
{
    EXPECT_EQ(core::VoltsToText(std::numeric_limits<float>::quiet_NaN(), '.'), "NAN");
    EXPECT_EQ(core::VoltsToText(std::numeric_limits<float>::infinity(), '.'), "INF");
    // Infinity keeps its minus sign, whereas the format table expects negative zero to lose its
    // own.
    EXPECT_EQ(core::VoltsToText(-std::numeric_limits<float>::infinity(), '.'), "-INF");
}

TEST_F(DecimalSeparatorTest, ProcessWideSeparatorIsUsedAndStartsAsFullStop)
{
    // Holds only while nothing run earlier in the process has left another separator set.
    EXPECT_EQ(core::DecimalSeparator(), '.');
    // Without a separator argument, VoltsToText uses the process-wide one. The bytes 0x02, 0x00
    // are reading 512, hence 27.5 here and 27,5 after the change.
    EXPECT_EQ(core::VoltsToText(core::ReadingToVolts(0x02, 0x00)), "27.5");
    core::SetDecimalSeparator(',');
    EXPECT_EQ(core::DecimalSeparator(), ',');
    EXPECT_EQ(core::VoltsToText(core::ReadingToVolts(0x02, 0x00)), "27,5");
    // Reading 1024 is exactly 55 volts, so the comma now in force must not appear.
    EXPECT_EQ(core::VoltsToText(core::ReadingToVolts(0x04, 0x00)), "55");
}
