/*
 * Builds a record's file name from the zero-padded index and the bench name, which is filtered and
 * cut one character at a time.
 */
#include "lab/bench_file_name.h"

#include <QList>

namespace lab
{

namespace
{

bool unsafe(char32_t c)
{
    static constexpr char32_t refused[] = U"/\\:*?\"<>|";
    for (const char32_t r : refused) {
        if (c == r)
            return true;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    // Bidirectional controls, zero-width characters and the like: a name must show what it is.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString indexText(int index)
{
    // Four is a minimum width: 7 gives 0007, while 12345 keeps its five digits.
    return QStringLiteral("%1").arg(index, 4, 10, QLatin1Char('0'));
}

} // namespace

QString BenchFileName(int index, const QByteArray &name)
{
    QString safe;
    qsizetype bytes = 0;
    // Goes by UTF-32 code points, so a character stored as two QChars is judged and kept or
    // dropped whole.
    for (const char32_t c : QString::fromUtf8(name).toUcs4()) {
        const QString piece = unsafe(c) ? QStringLiteral("_") : QString::fromUcs4(&c, 1);
        const qsizetype size = piece.toUtf8().size();
        // Counts the UTF-8 bytes of the name alone, after replacement: with 63 taken, a two-byte
        // character ends the name there.
        if (bytes + size > MostNameBytes)
            break;
        safe += piece;
        bytes += size;
    }
    return indexText(index) + QLatin1Char(' ') + safe + QStringLiteral(".csv");
}

QString PlainBenchFileName(int index)
{
    return indexText(index) + QStringLiteral(".csv");
}

} // namespace lab
