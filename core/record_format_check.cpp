/*
 * Tells a record's format from its first line: the exact CSV header is tried first, then the
 * parser that reads records back.
 */
#include "core/record_format_check.h"

namespace core
{

std::optional<RecordFormat> RecordFormatOfFirstLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    std::string_view header = CsvHeader();
    header.remove_suffix(1); // its line feed
    if (line == header)
        return RecordFormat::Csv;
    if (!ParseRecordLine(line))
        return std::nullopt;
    // ParseRecordLine chose its reader by this same first nonblank character, so the answer
    // matches the reader that accepted the line.
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line[first] == '{' ? RecordFormat::Jsonl
                                                                 : RecordFormat::Csv;
}

std::string_view RecordFormatName(RecordFormat format)
{
    return format == RecordFormat::Csv ? "CSV" : "JSON lines";
}

} // namespace core
