/*
 * Builds the topic and payload bytes of a reading's message from its arguments alone, keeping no
 * state.
 */
#include "publish/reading_message.h"

#include <string>

namespace platform::mqtt
{

QByteArray ReadingTopic(const QByteArray &prefix, int input)
{
    // An input of -1 or 4 falls through to the shared topic below.
    if (input >= 0 && input <= 3)
        return prefix + "/A" + QByteArray::number(input);
    return prefix + "/reading";
}

QByteArray StatusTopic(const QByteArray &prefix)
{
    return prefix + "/status";
}

QByteArray ReadingPayload(const core::RecordEntry &reading)
{
    std::string line = core::RecordLine(reading, core::RecordFormat::Jsonl);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return QByteArray::fromStdString(line);
}

} // namespace platform::mqtt
