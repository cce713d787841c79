/*
 * Writes text as single CSV fields, copying it unchanged when nothing in it needs quoting.
 */
#include "lab/csv_field.h"

namespace lab
{

QByteArray CsvField(const QByteArray &text)
{
    bool quote = false;
    for (const char c : text)
        quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
    if (!quote)
        return text;
    QByteArray field;
    field.reserve(text.size() + 2);
    field.append('"');
    for (const char c : text) {
        if (c == '"')
            field.append('"');
        field.append(c);
    }
    field.append('"');
    return field;
}

QByteArray CsvTextField(const QByteArray &text)
{
    // The mark is added before quoting, so it lands inside the quotes: =A1,B1 becomes "'=A1,B1".
    if (!text.isEmpty() && QByteArray("=+-@\t\r").contains(text.front()))
        return CsvField('\'' + text);
    return CsvField(text);
}

} // namespace lab
