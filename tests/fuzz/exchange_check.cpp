/*
 * Turns a byte string into events and drives two real exchanges and their reference models through
 * them in step, stopping at the first difference. Each real exchange talks to a scripted line, and
 * each reference has a line of its own that must stay in the same state. For an event, new input
 * or a fault is first put on both lines; then Apply runs the handlers and compares the outcome,
 * the fields, what was taken and the lines. State carries over from event to event, so a
 * difference depends on the whole sequence before it.
 */
#include "tests/fuzz/exchange_check.h"

#include "core/four_channel_exchange.h"
#include "core/single_channel_exchange.h"
#include "tests/fuzz/exchange_reference.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace
{

// The line failing, as the serial component's errors would.
struct LineFailure : std::runtime_error {
    LineFailure() : std::runtime_error("line failure") {}
};

// A line driven by the events: received bytes wait until read, writes (and the four-channel
// pause, as -1) are logged in order.
class ScriptedLine : public core::SerialLine
{
  public:
    bool WriteChar(std::uint8_t byte) override
    {
        // Each fault flag clears itself as it fires, so it hits one call only. Failure is tested
        // before refusal, the same order as in the reference's send: with both set, the first
        // write throws and the second is refused.
        if (failWrite) {
            failWrite = false;
            throw LineFailure();
        }
        if (refuseWrite) {
            refuseWrite = false;
            return false;
        }
        log.push_back(byte);
        return true;
    }
    std::string ReadText() override
    {
        // Throws before the queue is touched, so the bytes are still there for the next read.
        if (failRead) {
            failRead = false;
            throw LineFailure();
        }
        // Hands over the queue and empties it in one step; a second read with no arrival between
        // returns an empty string.
        return std::exchange(pending, {});
    }

    std::string pending;
    std::vector<int> log;
    bool refuseWrite = false;
    bool failWrite = false;
    bool failRead = false;
};

// Runs a handler of the real exchange and names how it ended; anything but the line's own
// error is a mismatch in itself.
template <class Handler> reference::Outcome run(Handler &&handler, std::string &mismatch)
{
    try {
        handler();
        return reference::Outcome::Done;
    } catch (const LineFailure &) {
        // Must stay ahead of the std::exception handler, which would otherwise catch LineFailure
        // too and report a scripted fault as a mismatch.
        return reference::Outcome::LineError;
    } catch (const std::exception &e) {
        mismatch = std::string("undocumented exception: ") + e.what();
    } catch (...) {
        mismatch = "undocumented exception of unknown type";
    }
    // Reached only after an unexpected exception. The outcome hardly matters then, because the
    // mismatch text is already set and Apply does not overwrite it.
    return reference::Outcome::Done;
}

const char *name(reference::Outcome o)
{
    switch (o) {
    case reference::Outcome::Done:
        return "done";
    case reference::Outcome::LineError:
        return "line error";
    }
    return "?";
}

// The names of the fields that differ.
class Differences
{
  public:
    template <class A, class B> void Field(const char *what, const A &real, const B &expected)
    {
        if (!(real == expected))
            text_ += std::string(" ") + what;
    }
    const std::string &Text() const { return text_; }

  private:
    std::string text_;
};

// What the real exchange says it took, as the reference writes it down.
reference::Took tookOf(const core::Taken &t)
{
    using What = core::Taken::What;
    // Mapped by name, so the two enums need not share numeric values.
    const int what = t.what == What::LowByte   ? reference::Took::LowByte
                     : t.what == What::Reading ? reference::Took::Reading
                                               : reference::Took::Nothing;
    // The other members are dropped when nothing was taken, so the result equals the reference's
    // default Took whatever they hold.
    if (what == reference::Took::Nothing)
        return {};
    // Reading and volts keep their defaults, as they do in the reference until the high byte
    // arrives.
    if (what == reference::Took::LowByte)
        return {what, t.bytesRead, t.input};
    return {what, t.bytesRead, t.input, t.reading, t.volts};
}

bool sameLine(const ScriptedLine &real, const reference::Line &ref)
{
    // The fault flags are compared as well: if one side skips a write that the other attempts, its
    // flag stays set while the other's is cleared, even though neither log grew.
    return real.pending == ref.pending && real.log == ref.sent &&
           real.refuseWrite == ref.refuseNextWrite && real.failWrite == ref.failNextWrite &&
           real.failRead == ref.failNextRead;
}

// One program's exchange beside its reference.
template <class Exchange, class Reference> struct Pair {
    // Has to be declared before the exchange, whose constructor is given this line: members are
    // built in declaration order.
    ScriptedLine line;
    Exchange exchange;
    Reference ref;
    std::string mismatch;

    template <class... Args> explicit Pair(Args &&...args) : exchange(line, args...) {}

    void Arrive(const std::string &bytes)
    {
        line.pending += bytes;
        ref.line.pending += bytes;
    }
    void Condition(int op)
    {
        // Whatever is not 3 or 4 selects the read failure, so callers must pass only 3, 4 or 5.
        bool ScriptedLine::*realFlag = op == 3   ? &ScriptedLine::refuseWrite
                                       : op == 4 ? &ScriptedLine::failWrite
                                                 : &ScriptedLine::failRead;
        bool reference::Line::*refFlag = op == 3   ? &reference::Line::refuseNextWrite
                                         : op == 4 ? &reference::Line::failNextWrite
                                                   : &reference::Line::failNextRead;
        // Faults do not add up: arming a flag that is still set leaves a single fault.
        line.*realFlag = true;
        ref.line.*refFlag = true;
    }
};

struct Unimeter : Pair<core::SingleChannelExchange, reference::SingleChannel> {
    // Ops 3 to 5 run no handler here; the comparison below then confirms that both sides still
    // agree after the fault was armed.
    void Apply(int op)
    {
        reference::Took took;
        reference::Outcome real = reference::Outcome::Done;
        reference::Outcome expected = reference::Outcome::Done;
        ref.took = {}; // what an event takes is compared for that event only
        if (op == 0) {
            real = run([&] { exchange.Tick(); }, mismatch);
            expected = ref.Tick();
        } else if (op == 1 || op == 2) {
            // If the handler throws, `took` keeps its default. The reference matches this, since
            // it fills in its own only after the write has not failed.
            real = run([&] { took = tookOf(exchange.Arrival()); }, mismatch);
            expected = ref.Arrival();
        } else if (op == 6 || op == 7) {
            // Both the connect and the disconnect handler set the state to idle, and the port's
            // queued input is gone either way.
            exchange.ConnectionChanged();
            line.pending.clear();
            op == 6 ? ref.Disconnect() : ref.Connect();
        }
        Differences d;
        d.Field("outcome", std::string(name(real)), std::string(name(expected)));
        d.Field("RxState", int(exchange.RxState), ref.rxState);
        d.Field("LowByte", int(exchange.LowByte), ref.lowByte);
        d.Field("HighByte", int(exchange.HighByte), ref.highByte);
        d.Field("RxText", exchange.RxText, ref.rxText);
        d.Field("taken", took, ref.took);
        d.Field("line", sameLine(line, ref.line), true);
        // An exception's text set by run takes precedence over the field differences that it may
        // have caused.
        if (mismatch.empty() && !d.Text().empty())
            mismatch = "unimeter:" + d.Text();
    }
};

struct Quadmeter : Pair<core::FourChannelExchange, reference::FourChannel> {
    // The sleeper logs -1 instead of waiting, which keeps runs fast and lets the pause's position
    // be compared. With channel 2 selected, the reference's tick sends 2, -1, 254. The duration is
    // ignored, so its length is not checked.
    Quadmeter()
        : Pair(core::FourChannelExchange::Sleeper(
              [this](std::chrono::milliseconds) { line.log.push_back(-1); }))
    {
    }
    void Apply(int op)
    {
        reference::Took took;
        reference::Outcome real = reference::Outcome::Done;
        reference::Outcome expected = reference::Outcome::Done;
        ref.took = {}; // what an event takes is compared for that event only
        if (op == 0) {
            real = run([&] { exchange.Tick(); }, mismatch);
            expected = ref.Tick();
        } else if (op == 1 || op == 2) {
            real = run([&] { took = tookOf(exchange.Arrival()); }, mismatch);
            expected = ref.Arrival();
        } else if (op == 6 || op == 7) {
            // The exchange keeps its state; the disconnect discards the queues, the connect
            // starts with an empty input.
            exchange.ConnectionChanged();
            line.pending.clear();
            op == 6 ? ref.Disconnect() : ref.Connect();
        }
        Differences d;
        d.Field("outcome", std::string(name(real)), std::string(name(expected)));
        d.Field("RxState", int(exchange.RxState), ref.rxState);
        d.Field("Channel", int(exchange.Channel), ref.channel);
        d.Field("LowByte", int(exchange.LowByte), ref.lowByte);
        d.Field("HighByte", int(exchange.HighByte), ref.highByte);
        d.Field("RxText", exchange.RxText, ref.rxText);
        d.Field("taken", took, ref.took);
        d.Field("line", sameLine(line, ref.line), true);
        if (mismatch.empty() && !d.Text().empty())
            mismatch = "quadmeter:" + d.Text();
    }
};

} // namespace

CheckResult CheckExchanges(const std::uint8_t *data, std::size_t size)
{
    CheckResult result;
    Unimeter uni;
    Quadmeter quad;
    std::size_t i = 0;
    while (i < size && result.mismatch.empty()) {
        const int op = data[i++] % 8;
        if (op == 1) {
            // The length byte gives 1 to 4. For example, the input 9, 6, 65, 66, 67 decodes as op
            // 1 (9 % 8) with k = 3 (1 + 6 % 4), and "ABC" arrives. Input that ends early delivers
            // fewer bytes.
            const std::size_t k = i < size ? 1 + data[i++] % 4 : 1;
            std::string bytes;
            for (std::size_t j = 0; j < k && i < size; ++j)
                bytes.push_back(static_cast<char>(data[i++]));
            // An arrival carries at least one byte: an input ending right after the opcode or the
            // length delivers a single zero byte.
            if (bytes.empty())
                bytes.push_back('\0');
            uni.Arrive(bytes);
            quad.Arrive(bytes);
        }
        // This only arms the fault; it fires at the next write or read that a later event causes.
        if (op >= 3 && op <= 5) {
            uni.Condition(op);
            quad.Condition(op);
        }
        uni.Apply(op);
        quad.Apply(op);
        // Counted before the mismatch is reported, so the number in the message starts at 1 and
        // includes the failing event.
        ++result.events;
        if (!uni.mismatch.empty())
            result.mismatch = uni.mismatch;
        else if (!quad.mismatch.empty())
            result.mismatch = quad.mismatch;
        if (!result.mismatch.empty())
            result.mismatch += " after event " + std::to_string(result.events);
    }
    return result;
}
