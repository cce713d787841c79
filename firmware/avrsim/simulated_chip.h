#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct avr_t;
struct avr_irq_t;
struct avr_uart_t;

namespace avrsim
{

// One AVR running a firmware ELF under simavr, with what the bridge needs of it: the clock,
// the converter inputs, UART0's two directions and a say in how the chip sleeps.
class SimulatedChip
{
  public:
    struct Settings {
        std::string elfPath;
        std::string mcu;
        std::uint32_t frequency = 0;
        std::uint32_t supplyMillivolts = 0;
    };

    // Throws std::runtime_error when the ELF or the chip cannot be loaded; what was made of
    // the simulator by then is released.
    explicit SimulatedChip(const Settings &settings);
    SimulatedChip(const SimulatedChip &) = delete;
    SimulatedChip &operator=(const SimulatedChip &) = delete;

    // Runs one instruction (or one sleep). False once the firmware stopped or crashed.
    bool Step();
    bool Sleeping() const;
    std::string StateText() const;

    std::uint64_t Cycle() const;
    void SetCycle(std::uint64_t cycle);
    // The cycle of the chip's next scheduled event (a byte's reception ending, a timer...).
    std::optional<std::uint64_t> NextEventCycle() const;
    std::uint32_t Frequency() const { return frequency; }
    // For a sleeping chip: runs its scheduled events (timers counting, a byte's reception
    // ending) up to `end` without stepping the core, and stops early at one that wakes it.
    // Returns the cycle it got to. Much cheaper than stepping through a nap event by event.
    std::uint64_t SleepThrough(std::uint64_t end);

    void SetInputMillivolts(int input, std::uint32_t millivolts);

    // A byte can go into the receiver when it is enabled and its queue is not full: bytes
    // raised before either would be lost.
    bool CanReceive() const;
    void Receive(std::uint8_t byte);

    // Called with each byte the firmware writes to the transmitter, at the cycle it is written.
    std::function<void(std::uint8_t byte, std::uint64_t cycle)> onTransmit;
    // Replaces simavr's sleep: called when the chip sleeps for `cycles` (then added to the
    // cycle counter by the core).
    std::function<void(std::uint64_t cycles)> onSleep;

    static void SetLogVerbosity(int verbosity);

  private:
    static void TransmitHook(avr_irq_t *irq, std::uint32_t value, void *param);
    static void SleepHook(avr_t *avr, std::uint64_t cycles);

    struct Release {
        void operator()(avr_t *avr) const;
    };
    std::unique_ptr<avr_t, Release> avr;
    avr_uart_t *uart = nullptr;
    avr_irq_t *uartInput = nullptr;
    std::uint32_t frequency = 0;
};

} // namespace avrsim
