#pragma once

#include <QByteArray>
#include <QString>

namespace lab
{

// A bench's record in the session folder is named by its index and its name, so that the folder
// reads like the lab: "0007 bench3.csv". The index keeps two names apart that come out alike;
// the name is made safe for any file system: a slash, a backslash, a character Windows refuses
// in a name (: * ? " < > |), a control or an invisible formatting character each become "_",
// and it is cut to MostNameBytes on a character's edge. Starting with the index, it is never
// hidden, "." or "..", nor a name Windows keeps for a device.
inline constexpr qsizetype MostNameBytes = 64;
QString BenchFileName(int index, const QByteArray &name);

// The name sessions had before names were readable ("0007.csv"), still read back; also the name
// a record falls back to when the file system takes no readable one.
QString PlainBenchFileName(int index);

} // namespace lab
