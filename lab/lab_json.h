#pragma once

#include "lab/bench.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace lab
{

struct IgnoredCounts;

// The stream's and the API's JSON, written by hand: compact, numbers as the record writes them
// (volts to the last bit), every name through AppendJsonString.

// READING: {"bench":..,"input":"A0","ms":..,"time":"..","reading":512,"volts":27.5}, with
// "afterHole":true when the input's readings stopped for a while before it (lines break there),
// or "late":true when it is earlier than the input's latest (a clock set back): the tile shows
// it, the lines leave it out.
void AppendReadingJson(QByteArray &out, const Bench &bench, int input, const BenchReading &r,
                       const TakenReading &taken = {});
// BENCH: {"name":..,"status":..,"inputs":[..],"last":{"A0":{"ms":..,"time":..,"reading":..,
// "volts":..},..}} (each input's newest reading received), with "spark":{"A0":[[ms,volts],..],..}
// too for the snapshot, a null between two points where a hole in the readings breaks the line.
void AppendBenchJson(QByteArray &out, const Bench &bench, bool withSpark);
// COUNTS: {"badTopics":0,"badPayloads":0,"oversized":0,"duplicates":0,"ignoredBenches":0,
// "ahead":0,"outOfOrder":0}
void AppendCountsJson(QByteArray &out, const IgnoredCounts &counts);

// {"name":..,"inputs":[..],"series":{"A0":[[ms,volts],..],..}}: each input's readings between
// `from` and `to` (both included), every one while they are no more than about `points`, else
// decimated to about that many (each column's first, lowest and highest, last reading), with the
// readings just outside that the line runs on to. Where readings are further apart than the
// trend's gap (five of the input's periods, a second at least) a point [ms,null] between them
// breaks the line.
QByteArray TrendJson(const Bench &bench, std::int64_t from, std::int64_t to, int points);

} // namespace lab
