#pragma once

#include <QByteArray>

namespace lab
{

// A text as one CSV field (RFC 4180): as it is, or within double quotes (its own doubled) when it
// holds a comma, a double quote, a carriage return or a line feed.
QByteArray CsvField(const QByteArray &text);

} // namespace lab
