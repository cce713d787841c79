/*
 * Builds the one-line readable form of a record entry by cutting and editing the text
 * RecordTimeText gives, then adding the input, if there is one, and the volts rounded to two
 * decimals.
 */
#include "core/reading_summary.h"

#include <charconv>

namespace core
{

std::string ReadingSummary(const RecordEntry &entry, char separator)
{
    // "2026-12-16T14:03:05.042+01:00" to "2026-12-16 14:03:05".
    std::string text = RecordTimeText(entry.utcMilliseconds, entry.utcOffsetMinutes).substr(0, 19);
    text[10] = ' ';
    if (entry.input >= 0) {
        text += "  A";
        text.push_back(static_cast<char>('0' + entry.input));
    }
    // std::to_chars never looks at the C locale; the separator is the caller's.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(entry.volts),
                                   std::chars_format::fixed, 2);
    std::string volts(buf, res.ptr);
    // Text for an infinity or not-a-number has no point, so the separator is swapped only when one
    // is found.
    if (const auto point = volts.find('.'); point != std::string::npos)
        volts[point] = separator;
    text += "  ";
    text += volts;
    text += " V";
    return text;
}

} // namespace core
