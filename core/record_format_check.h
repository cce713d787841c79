#pragma once

#include "core/record_line.h"

#include <optional>
#include <string_view>

namespace core
{

// The format of an existing record, from its first line: the CSV header or a CSV line is CSV,
// a JSON line is JSON lines. Nothing when the line is neither, so the file is no record. A
// record goes on in its own format only: one of each in a file reads as neither.
std::optional<RecordFormat> RecordFormatOfFirstLine(std::string_view line);

// "CSV", "JSON lines".
std::string_view RecordFormatName(RecordFormat format);

} // namespace core
