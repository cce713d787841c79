/*
 * Splits a topic into bench and level and accepts it only when both are known to be good; the
 * bench name is filled in on success alone.
 */
#include "lab/bench_topic.h"

#include "lab/bench_input.h"
#include "lab/lab_state.h"

#include <QString>

namespace lab
{

bool ValidBenchName(QByteArrayView name)
{
    if (name.isEmpty() || std::size_t(name.size()) > MaxBenchNameBytes)
        return false;
    // Invalid sequences (overlong forms, surrogates, cut characters) decode to U+FFFD and do
    // not come back as the same bytes.
    const QString text = QString::fromUtf8(name);
    if (text.toUtf8() != name)
        return false;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

BenchTopic ParseBenchTopic(QByteArrayView prefix, QByteArrayView topic)
{
    BenchTopic result;
    // The slash is required, so with prefix lab the topic labs/b1/A0 is not ours. The size test
    // comes first to keep the index in range.
    if (topic.size() <= prefix.size() || !topic.startsWith(prefix) || topic[prefix.size()] != '/')
        return result;
    // From here each early return reports Bad, until a known level replaces it.
    result.kind = BenchTopic::Kind::Bad;
    const QByteArrayView rest = topic.sliced(prefix.size() + 1);
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0)
        return result;
    // Cut at the first slash: b1/A0/x leaves the level A0/x, which matches nothing.
    const QByteArrayView bench = rest.first(slash);
    const QByteArrayView level = rest.sliced(slash + 1);
    if (!ValidBenchName(bench))
        return result;
    if (level == "status") {
        result.kind = BenchTopic::Kind::Status;
    } else if (const auto input = InputOfLevel(level)) {
        result.kind = BenchTopic::Kind::Reading;
        result.input = *input;
    } else {
        return result; // deeper levels and unknown ones alike
    }
    result.bench = bench.toByteArray();
    return result;
}

} // namespace lab
