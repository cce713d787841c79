#include "display/gauge_readout.h"

#include <charconv>
#include <cmath>

namespace display
{

QString ReadoutText(const GaugeReadout &readout, double value)
{
    QString number = QStringLiteral("--");
    if (std::isfinite(value)) {
        // Locale-free digits; the separator is put in below.
        char digits[400];
        const auto [end, error] =
            std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::fixed, 1);
        if (error == std::errc()) {
            number = QString::fromLatin1(digits, end - digits);
            // A small negative value rounds to zero: no sign on it.
            if (number == QLatin1String("-0.0"))
                number.remove(0, 1);
            number.replace(QLatin1Char('.'), readout.decimalSeparator);
        }
    }
    QString text;
    if (!readout.label.isEmpty())
        text = readout.label + QLatin1String(": ");
    text += number;
    if (!readout.unit.isEmpty())
        text += QLatin1Char(' ') + readout.unit;
    return text;
}

} // namespace display
