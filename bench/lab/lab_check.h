#pragma once

#include "bench/lab/lab_subscriber.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// What one bench should have published: its topic prefix, the fixed reading of each input, and
// its record, which is the truth the messages are held against.
struct LabBench {
    QByteArray prefix; // "lab/bench07"
    std::array<std::uint16_t, 4> readings{};
    QString record;
};

// Every message checked: exact volts, each input's readings in order, none twice, none
// missing from what the records hold.
struct LabTally {
    long long messages = 0;        // readings received (status messages aside)
    long long wrong = 0;           // a reading or volts not the input's, or a payload not a reading
    long long outOfOrder = 0;      // older than one already received on its topic
    long long duplicates = 0;      // received before
    long long lost = 0;            // in a record, never received
    long long unknown = 0;         // received, in no record
    long long recorded = 0;        // readings the records hold
    std::vector<double> latencies; // arrival minus the reading's time, milliseconds

    void Check(const LabBench &bench, const std::vector<const LabMessage *> &received);
};
