#pragma once

#include "core/record_line.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

// A record file as a test reads it back: its lines (without line feeds; nothing after the last
// one), and the readings among them.
QList<QByteArray> RecordFileLines(const QString &path);
std::vector<core::RecordedReading> RecordFileReadings(const QString &path);
// Every line ends with a line feed and is the header or a whole reading.
bool RecordFileIsWhole(const QString &path);
