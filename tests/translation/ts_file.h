#pragma once

#include <QList>
#include <QString>

// The messages of a Qt Linguist translation file, as a test reads them.
struct TsMessage {
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete", or empty when finished
};

QList<TsMessage> ReadTsFile(const QString &path);
