#include "firmware/avrsim/simulated_chip.h"

#include <cstdlib>

#include <simavr/avr_adc.h>
#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_cycle_timers.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_irq.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace avrsim
{

namespace
{

int logVerbosity = 0;

// simavr's own logger writes to stdout, where the pseudo-terminal's path must come first.
void LogToStderr(avr_t *, const int level, const char *format, va_list arguments)
{
    if (level > LOG_ERROR + logVerbosity)
        return;
    std::vfprintf(stderr, format, arguments);
}

avr_uart_t *FindUart0(avr_t *avr)
{
    for (avr_io_t *io = avr->io_port; io; io = io->next) {
        if (io->kind && std::strcmp(io->kind, "uart") == 0) {
            auto *uart = reinterpret_cast<avr_uart_t *>(io);
            if (uart->name == '0')
                return uart;
        }
    }
    return nullptr;
}

} // namespace

void SimulatedChip::SetLogVerbosity(int verbosity)
{
    logVerbosity = verbosity;
    avr_global_logger_set(LogToStderr);
}

SimulatedChip::SimulatedChip(const Settings &settings) : frequency(settings.frequency)
{
    avr_global_logger_set(LogToStderr);

    elf_firmware_t firmware{};
    if (elf_read_firmware(settings.elfPath.c_str(), &firmware) != 0)
        throw std::runtime_error("cannot load firmware " + settings.elfPath);
    const char *mcu = firmware.mmcu[0] ? firmware.mmcu : settings.mcu.c_str();
    avr.reset(avr_make_mcu_by_name(mcu));
    if (!avr)
        throw std::runtime_error(std::string("unknown chip ") + mcu);
    if (avr_init(avr.get()) != 0)
        throw std::runtime_error(std::string("cannot start the simulated ") + mcu);
    avr_load_firmware(avr.get(), &firmware);
    // The chip holds copies of the memory images now; they are ours to give back. (The symbol
    // table stays: a tracing simavr keeps pointers into it.)
    for (void *buffer :
         {static_cast<void *>(firmware.flash), static_cast<void *>(firmware.eeprom),
          static_cast<void *>(firmware.fuse), static_cast<void *>(firmware.lockbits)})
        std::free(buffer);

    // A plain avr-libc ELF names neither clock nor voltages: without them simavr runs at
    // 1 MHz and measures against 3.3 V.
    avr->frequency = frequency;
    avr->vcc = avr->avcc = avr->aref = settings.supplyMillivolts;
    avr->custom.data = this;
    avr->sleep = SleepHook;

    uart = FindUart0(avr.get());
    uartInput = avr_io_getirq(avr.get(), AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    avr_irq_t *uartOutput = avr_io_getirq(avr.get(), AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT);
    if (!uart || !uartInput || !uartOutput)
        throw std::runtime_error(std::string("chip without UART0: ") + mcu);
    // Off: printing the line's bytes as text, and a 1 us nap at every status read.
    std::uint32_t flags = 0;
    avr_ioctl(avr.get(), AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~std::uint32_t(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
    avr_ioctl(avr.get(), AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    avr_irq_register_notify(uartOutput, TransmitHook, this);
}

void SimulatedChip::Release::operator()(avr_t *chip) const
{
    // avr_terminate frees what the chip holds, not the chip itself.
    avr_terminate(chip);
    std::free(chip);
}

bool SimulatedChip::Step()
{
    const int state = avr_run(avr.get());
    return state != cpu_Done && state != cpu_Crashed;
}

bool SimulatedChip::Sleeping() const
{
    return avr->state == cpu_Sleeping;
}

std::string SimulatedChip::StateText() const
{
    switch (avr->state) {
    case cpu_Done:
        return "stopped (sleeping with interrupts off, or ran off its code)";
    case cpu_Crashed:
        return "crashed";
    default:
        return "running";
    }
}

std::uint64_t SimulatedChip::Cycle() const
{
    return avr->cycle;
}

std::optional<std::uint64_t> SimulatedChip::NextEventCycle() const
{
    std::optional<std::uint64_t> next;
    for (const avr_cycle_timer_slot_t *slot = avr->cycle_timers.timer; slot; slot = slot->next)
        next = next ? std::min(*next, slot->when) : slot->when;
    return next;
}

std::uint64_t SimulatedChip::SleepThrough(std::uint64_t end)
{
    for (;;) {
        const std::optional<std::uint64_t> next = NextEventCycle();
        if (!next || *next > end)
            return end;
        avr->cycle = std::max(avr->cycle, *next);
        avr_cycle_timer_process(avr.get());
        if (avr->state != cpu_Sleeping)
            return avr->cycle;
    }
}

void SimulatedChip::SetCycle(std::uint64_t cycle)
{
    avr->cycle = cycle;
}

void SimulatedChip::SetInputMillivolts(int input, std::uint32_t millivolts)
{
    avr_raise_irq(avr_io_getirq(avr.get(), AVR_IOCTL_ADC_GETIRQ, ADC_IRQ_ADC0 + input), millivolts);
}

bool SimulatedChip::CanReceive() const
{
    // The queue's fullness is what XOFF signals; reading it directly needs no guess about
    // when XON follows.
    const uart_fifo_t &queue = uart->input;
    const bool full = ((queue.write + 1) & (uart_fifo_fifo_size - 1)) == queue.read;
    return avr_regbit_get(avr.get(), uart->rxen) && !full;
}

void SimulatedChip::Receive(std::uint8_t byte)
{
    avr_raise_irq(uartInput, byte);
}

void SimulatedChip::TransmitHook(avr_irq_t *, std::uint32_t value, void *param)
{
    auto *chip = static_cast<SimulatedChip *>(param);
    if (chip->onTransmit)
        chip->onTransmit(static_cast<std::uint8_t>(value), chip->avr->cycle);
}

void SimulatedChip::SleepHook(avr_t *avr, std::uint64_t cycles)
{
    auto *chip = static_cast<SimulatedChip *>(avr->custom.data);
    if (chip->onSleep)
        chip->onSleep(cycles);
}

} // namespace avrsim
