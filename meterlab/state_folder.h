#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

namespace lab
{

// meterlab's state folder: $XDG_STATE_HOME/meters/lab (an absolute XDG_STATE_HOME only, as the
// XDG rules say), else ~/.local/state/meters/lab.
QString LabStateFolder();

// The folder and its missing parents, the folder itself private to the user (0700). An error
// text, or empty when it is there.
QString MakePrivateFolder(const QString &path);

struct SessionOfTheDay {
    QString path;     // session-YYYY-MM-DD under the state folder
    QString setAside; // with a new session: where the day's earlier one went, if any
    // With a new session: the session before it (the one set aside, else the latest of an
    // earlier day), where readings dated before the new one began belong; empty when none.
    QString earlier;
    QString error;
};
// Today's session folder, continued when it exists, unless newSession: then the earlier one is
// renamed with a suffix (session-YYYY-MM-DD.1, .2, ...) and the session starts empty.
SessionOfTheDay PrepareSessionFolder(const QString &stateFolder, QDate today, bool newSession);

// The MQTT client id kept in the state folder, made once ("meterlab-" and random hex), so that
// the broker keeps meterlab's session across its restarts. Empty when it cannot be kept.
QByteArray KeptClientId(const QString &stateFolder);

// Random hex digits (the system's random source).
QByteArray RandomHex(int bytes);

} // namespace lab
