/*
 * Holds the readings a subscriber received from one bench against that bench's record file. The
 * record is read first, into a set of times per input; then each message is tested for its value,
 * delay, repetition and order, and its time goes into a like set. Comparing the two sets both ways
 * gives the lost and the unknown readings. Counts are added to, so one tally can sum several
 * benches.
 */
#include "bench/lab/lab_check.h"

#include "core/reading.h"
#include "core/record_line.h"
#include "meterlog/record_gaps.h"
#include "meterlog/summary.h"

#include <QFile>

#include <map>
#include <set>
#include <string>

void LabTally::Check(const LabBench &bench, const std::vector<const LabMessage *> &received)
{
    // The record, per input.
    std::map<std::string, std::set<std::string>> recordedTimes;
    QFile record(bench.record);
    if (record.open(QIODevice::ReadOnly)) {
        while (!record.atEnd()) {
            const QByteArray line = record.readLine();
            if (const auto r = meterlog::RecordLineReading(
                    std::string_view(line.constData(), std::size_t(line.size())))) {
                recordedTimes[r->input].insert(r->time);
                ++recorded;
            }
        }
    }
    // The messages, per input, in the order they came.
    std::map<std::string, std::set<std::string>> receivedTimes;
    std::map<std::string, std::int64_t> newest;
    for (const LabMessage *m : received) {
        // Takes for granted that the topic starts with this bench's prefix: "lab/bench07/A2"
        // leaves "A2".
        const QByteArray input = m->topic.mid(bench.prefix.size() + 1);
        if (input == "status")
            continue;
        ++messages;
        const auto r = core::ParseRecordLine(
            std::string_view(m->payload.constData(), std::size_t(m->payload.size())));
        const auto ms = r ? meterlog::RecordTimeMilliseconds(r->time) : std::nullopt;
        if (!r || !ms || input.size() != 2 || r->input != input.toStdString()) {
            ++wrong;
            continue;
        }
        const std::uint16_t expected = bench.readings[std::size_t(input[1] - '0')];
        const float volts =
            core::ReadingToVolts(std::uint8_t(expected >> 8), std::uint8_t(expected & 0xFF));
        if (r->reading != expected || r->volts != double(volts))
            ++wrong;
        latencies.push_back(m->arrivedMs - double(*ms));
        // insert() gives false for a time already there; the repeat is left out of the order test,
        // though its delay has been counted.
        if (!receivedTimes[r->input].insert(r->time).second) {
            ++duplicates;
            continue;
        }
        // A new entry starts at 0, so an input's first reading passes; times 1000, 1100, 1050
        // count one out of order.
        auto &last = newest[r->input];
        if (*ms < last)
            ++outOfOrder;
        last = std::max(last, *ms);
    }
    for (const auto &[input, times] : recordedTimes) {
        const auto &got = receivedTimes[input];
        for (const std::string &t : times)
            lost += got.count(t) == 0;
    }
    for (const auto &[input, times] : receivedTimes) {
        const auto &had = recordedTimes[input];
        for (const std::string &t : times)
            unknown += had.count(t) == 0;
    }
}
