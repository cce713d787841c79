#pragma once

#include <QString>
#include <QStringList>

// Running a program as the unprivileged user "nobody" (with setpriv), for what only a user
// without root's rights meets: a device this user may not open. Root is never refused, so a test
// run as root (as CI runs) takes this road to the real refusal.
namespace other_user
{

// Whether this process may start programs as nobody: it runs as root and the user exists.
bool Available();

// A copy of the program in folder that any user may run: a build tree may lie in a folder only
// its owner may enter. Empty on failure.
QString RunnableCopy(const QString &program, const QString &folder);

// setpriv's arguments that run program with arguments as nobody, in no group of its own.
QStringList SetprivArguments(const QString &program, const QStringList &arguments);

// Makes the device belong to root and the group, readable and writable by both only, as a
// serial port is on Debian (group dialout); with groupMayOpen false, by root alone (the group
// may neither read nor write it). False when the system refused.
bool GiveDeviceToGroup(const QString &device, const char *group, bool groupMayOpen = true);

} // namespace other_user
