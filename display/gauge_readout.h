#pragma once

#include <QChar>
#include <QString>

namespace display
{

// How a gauge says its value in words, for its tooltip and for assistive technology: the needle
// rests on a stop past the scale, so the number must be within reach another way.
struct GaugeReadout {
    QString label; // put in front with a colon ("A2: 36.1 V"); none when empty
    QString unit = QStringLiteral("V");
    QChar decimalSeparator = u'.'; // the user's, like every other number of the window

    bool operator==(const GaugeReadout &) const = default;
};

// The value with one decimal, e.g. "A2: 36.1 V" or "12.4 V". A value that is not a number reads
// "--": the gauge has nothing to say.
QString ReadoutText(const GaugeReadout &readout, double value);

} // namespace display
