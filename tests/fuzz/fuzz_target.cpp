// A libFuzzer target: each input goes through the check the build names in FUZZ_CHECK; a
// difference from the reference aborts with its description, and libFuzzer keeps the input as a
// crash file for the replay corpus.
#include "tests/fuzz/exchange_check.h"
#include "tests/fuzz/text_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

constexpr unsigned long long TallyEvery = 1'000'000;
unsigned long long events = 0;

// What was checked, beside libFuzzer's own figures: every million events (libFuzzer may end
// the process without running destructors) and at a normal end.
struct Tally {
    ~Tally() { std::fprintf(stderr, "checked events: %llu\n", events); }
    void Add(std::size_t n)
    {
        const unsigned long long before = events;
        events += n;
        if (events / TallyEvery != before / TallyEvery)
            std::fprintf(stderr, "checked events: %llu\n", events);
    }
} tally;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const CheckResult result = FUZZ_CHECK(data, size);
    tally.Add(result.events);
    if (!result.mismatch.empty()) {
        std::fprintf(stderr, "MISMATCH: %s\n", result.mismatch.c_str());
        std::abort();
    }
    return 0;
}
