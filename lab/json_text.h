#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace lab
{

// Appends UTF-8 text as a JSON string, quotes included: `"` and `\` escaped, control
// characters as \u00XX, and U+2028 and U+2029 as \u2028 and \u2029 (raw, they would end a line
// of JavaScript that embeds the text). The text must be valid UTF-8 (bench names are checked).
void AppendJsonString(QByteArray &out, QByteArrayView utf8);

void AppendJsonNumber(QByteArray &out, std::int64_t value);

} // namespace lab
