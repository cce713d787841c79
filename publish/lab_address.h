#pragma once

#include "publish/broker_url.h"

#include <QString>

namespace platform::mqtt
{

// Joining a lab as a person types it: the lab's address and this bench's name. Pure.

// The lab's topic prefix when the address names none.
inline constexpr char DefaultLabPrefix[] = "lab";
// A bench name's longest UTF-8 form, as the lab takes it.
inline constexpr qsizetype LongestBenchName = 64;

enum class BenchNameProblem {
    None,
    Empty,
    // "/", "+" or "#": the name would not be one topic level, or would be a wildcard.
    TopicCharacter,
    // NUL and the other control characters.
    ControlCharacter,
    TooLong,
};

// Whether name can be the bench's topic level under the lab's prefix, as it stands (leading or
// trailing blanks are the caller's to take off).
BenchNameProblem CheckBenchName(const QString &name);

// Why the lab refuses a bench name, in a line of English (the dialog says the same in its own
// words); empty for None.
QString BenchNameProblemText(BenchNameProblem problem);

// Whether a publisher's topic prefix can be a bench that a lab shows. Under the lab's own level
// ("lab") the lab takes exactly one level a bench, so there the prefix must be "lab/<name>" with
// a name CheckBenchName takes; a prefix elsewhere is no lab's business (another broker's
// topics) and passes.
BenchNameProblem CheckLabBenchPrefix(const QString &prefix);

// Why a lab cannot listen under prefix, in English, or empty when it can: "lab" itself or a
// prefix outside it, never one deeper under "lab/", where every level is a bench.
QString LabPrefixProblem(const QString &prefix);

// The broker URL for the bench (a name CheckBenchName takes) in the lab at address:
// - "host", "host:port", "[v6 address]:port", "user@host": mqtt://host:1883/lab/<bench>;
// - a full mqtt:// or mqtts:// URL: its path is the lab's prefix ("lab" when it has none) and
//   the bench goes under it; a last level "<bench>", as the lab server prints the address to
//   read out, stands for the bench; a prefix deeper under "lab/" is refused (LabPrefixProblem).
// Blanks round the address are ignored. Errors as ParseBrokerUrl's, in English.
BrokerUrlParse LabBrokerUrl(const QString &address, const QString &bench);

} // namespace platform::mqtt
