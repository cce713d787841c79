// The simulated chip on its own: what it is made of is released, also when making it fails.
#include "firmware/avrsim/simulated_chip.h"
#include "tests/firmware/support/avrsim_process.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <stdexcept>
#include <string>

namespace
{

using avrsim::SimulatedChip;

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

SimulatedChip::Settings ChipSettings(const std::string &mcu)
{
    return {firmware_test::AvrsimProcess::FirmwarePath(), mcu, 16'000'000, 5000};
}

// A chip takes its flash and memory (tens of kilobytes) from the heap; simavr itself keeps a
// few kilobytes of each chip made, which no release returns.
constexpr std::size_t KeptPerChip = 16 * 1024;
constexpr int Chips = 40;

TEST(SimulatedChip, FailingHalfWayReleasesTheChip)
{
    SimulatedChip::SetLogVerbosity(0);
    // An ATtiny85 loads the firmware but has no UART0: construction fails after the chip was
    // made and started.
    EXPECT_THROW(SimulatedChip(ChipSettings("attiny85")), std::runtime_error);
    const std::size_t before = HeapInUse();
    for (int i = 0; i < Chips; ++i) {
        try {
            SimulatedChip chip(ChipSettings("attiny85"));
            ADD_FAILURE() << "an ATtiny85 has no UART0";
        } catch (const std::runtime_error &error) {
            EXPECT_NE(std::string(error.what()).find("UART0"), std::string::npos) << error.what();
        }
    }
    EXPECT_LT(HeapInUse() - before, Chips * KeptPerChip);
}

TEST(SimulatedChip, DestructionReleasesTheChip)
{
    {
        SimulatedChip chip(ChipSettings("atmega328p"));
    }
    const std::size_t before = HeapInUse();
    for (int i = 0; i < Chips; ++i) {
        SimulatedChip chip(ChipSettings("atmega328p"));
        EXPECT_TRUE(chip.Step());
    }
    EXPECT_LT(HeapInUse() - before, Chips * KeptPerChip);
}

TEST(SimulatedChip, UnknownChipOrFirmwareIsRefused)
{
    EXPECT_THROW(SimulatedChip(ChipSettings("no-such-chip")), std::runtime_error);
    EXPECT_THROW(SimulatedChip({"/nonexistent.elf", "atmega328p", 16'000'000, 5000}),
                 std::runtime_error);
}

} // namespace
