#pragma once

#include <QByteArray>

namespace lab
{

// A text as one CSV field (RFC 4180): as it is, or within double quotes (its own doubled) when it
// holds a comma, a double quote, a carriage return or a line feed.
QByteArray CsvField(const QByteArray &text);

// A text anyone may have chosen (a bench's name) as one CSV field that a spreadsheet shows as
// text: one that begins with = + - @, a tab or a carriage return would be taken for a formula,
// so it gets a single quote before it, as spreadsheets themselves mark text.
QByteArray CsvTextField(const QByteArray &text);

} // namespace lab
