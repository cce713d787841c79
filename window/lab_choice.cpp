/*
 * Keeps the last lab choice in a per-user INI file. Remember writes three keys and Recalled reads
 * the same three, each through a QSettings object of its own, so nothing is cached here.
 */
#include "window/lab_choice.h"

#include "publish/lab_address.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSysInfo>

namespace platform
{

namespace
{

const QString AddressKey = QStringLiteral("lab/address");
const QString BenchKey = QStringLiteral("lab/bench");
const QString AnnounceKey = QStringLiteral("lab/announce");

// The settings file the windows keep what they remember in.
QSettings settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope,
                     QCoreApplication::organizationName(), QStringLiteral("meters"));
}

// Gives an empty name when the host name fails the bench name check, so an unusable default is
// never offered.
QString computerName()
{
    const QString name = QSysInfo::machineHostName();
    return mqtt::CheckBenchName(name) == mqtt::BenchNameProblem::None ? name : QString();
}

} // namespace

LabChoice LabChoiceMemory::Recalled() const
{
    const QSettings kept = settings();
    LabChoice choice;
    choice.address = kept.value(AddressKey).toString();
    // Tests for the key, not for an empty value: a bench name remembered as empty stays empty
    // instead of turning back into the computer's name.
    choice.bench = kept.contains(BenchKey) ? kept.value(BenchKey).toString() : computerName();
    choice.announce = kept.value(AnnounceKey, false).toBool();
    return choice;
}

void LabChoiceMemory::Remember(const LabChoice &choice)
{
    QSettings kept = settings();
    kept.setValue(AddressKey, choice.address);
    kept.setValue(BenchKey, choice.bench);
    kept.setValue(AnnounceKey, choice.announce);
}

} // namespace platform
