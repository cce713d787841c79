/*
 * Appends JSON strings and integers to a caller's buffer, copying unescaped text in whole runs
 * rather than byte by byte.
 */
#include "lab/json_text.h"

#include <charconv>

namespace lab
{

namespace
{

void appendUnicodeEscape(QByteArray &out, unsigned code)
{
    static constexpr char Hex[] = "0123456789abcdef";
    const char escape[] = {'\\',
                           'u',
                           Hex[(code >> 12) & 0xF],
                           Hex[(code >> 8) & 0xF],
                           Hex[(code >> 4) & 0xF],
                           Hex[code & 0xF]};
    out.append(escape, sizeof escape);
}

} // namespace

void AppendJsonString(QByteArray &out, QByteArrayView utf8)
{
    out.append('"');
    const char *data = utf8.data();
    const qsizetype size = utf8.size();
    qsizetype plain = 0; // start of the run of bytes copied as they are
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        // The two separators are E2 80 A8 and E2 80 A9; masking the low bit matches both, and the
        // size test keeps the look-ahead within the text.
        const bool lineSeparator = c == 0xE2 && i + 2 < size &&
                                   static_cast<unsigned char>(data[i + 1]) == 0x80 &&
                                   (static_cast<unsigned char>(data[i + 2]) & 0xFE) == 0xA8;
        if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7F && !lineSeparator)
            continue;
        out.append(data + plain, i - plain);
        if (c == '"' || c == '\\') {
            out.append('\\').append(char(c));
        } else if (lineSeparator) {
            // The low bit picks the separator: A8 gives 2028, A9 gives 2029. The two extra bytes
            // are then skipped.
            appendUnicodeEscape(out, 0x2028u + (static_cast<unsigned char>(data[i + 2]) & 1u));
            i += 2;
        } else {
            appendUnicodeEscape(out, c);
        }
        plain = i + 1;
    }
    out.append(data + plain, size - plain);
    out.append('"');
}

void AppendJsonNumber(QByteArray &out, std::int64_t value)
{
    // The longest value, the lowest 64-bit integer, takes 20 characters with its sign, so the
    // conversion always fits.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr - buf);
}

} // namespace lab
