#pragma once

#include <cstdint>
#include <optional>

namespace lab
{

// What a bench's tile says: "en línea", "sin lecturas", "desconectado".
enum class BenchStatus { Online, Stale, Offline };

const char *StatusName(BenchStatus status); // "online", "stale", "offline"

// offline: its last word was "offline" (a reading since then counts as back online); else
// online while a reading came less than its inputs' quiet span ago (`freshUntil`: the latest
// moment, on the lab's steady clock, up to which its last reading keeps it online), stale
// otherwise, also when it said online and never sent a reading.
BenchStatus StatusAt(bool saidOffline, std::optional<std::int64_t> freshUntil,
                     std::int64_t nowSteadyMs);

} // namespace lab
