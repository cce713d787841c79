#include "serial/device_holders.h"
#include "serial/open_failure.h"
#include "posix_terminal/raw_pseudo_terminal.h"
#include "serial/vacomm.h"

#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{

using platform::DeviceHolder;

QString ownCommand()
{
    QFile comm(QStringLiteral("/proc/self/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                          : QString();
}

bool holds(const std::vector<DeviceHolder> &holders, const DeviceHolder &holder)
{
    return std::find(holders.begin(), holders.end(), holder) != holders.end();
}

std::string listed(const std::vector<DeviceHolder> &holders)
{
    std::string text;
    for (const DeviceHolder &h : holders)
        text +=
            h.command.toStdString() + "(" + std::to_string(h.pid) + (h.locked ? ",locked) " : ") ");
    return text;
}

// The programs that have a terminal open are found as fuser finds them: this test itself (which
// keeps the slave open) and a child given the terminal as its standard input, also when the
// terminal is named through a link; a terminal nobody else has is held by nobody else.
TEST(DeviceHolders, FoundInTheOpenFilesOfEveryProcess)
{
    posix_terminal::RawPseudoTerminal terminal;
    const QByteArray path = QByteArray::fromStdString(terminal.Path());
    const DeviceHolder self{qint64(::getpid()), ownCommand(), false};
    ASSERT_FALSE(self.command.isEmpty());

    QProcess child;
    child.setStandardInputFile(QFile::decodeName(path));
    child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(child.waitForStarted()) << child.errorString().toStdString();
    const DeviceHolder sleeper{child.processId(), QStringLiteral("sleep"), false};

    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray link = QFile::encodeName(dir.filePath(QStringLiteral("board")));
    ASSERT_EQ(::symlink(path.constData(), link.constData()), 0);
    for (const QByteArray &name : {path, link}) {
        const auto holders = platform::FindDeviceHolders(name);
        EXPECT_TRUE(holds(holders, self)) << name.toStdString() << ": " << listed(holders);
        EXPECT_TRUE(holds(holders, sleeper)) << name.toStdString() << ": " << listed(holders);
    }
    child.kill();
    child.waitForFinished();

    posix_terminal::RawPseudoTerminal other;
    const auto holders = platform::FindDeviceHolders(QByteArray::fromStdString(other.Path()));
    EXPECT_EQ(holders, std::vector<DeviceHolder>{self}) << listed(holders);
    EXPECT_TRUE(platform::FindDeviceHolders("/nonexistent/tty").empty());
}

// A program that opens a port as Qt does (lock file and exclusive use) is the one in the way:
// a second open fails as "in use", naming it, and never in Qt's words about a lock.
TEST(DeviceHolders, TheLockOwnerIsNamedAsTheOneInTheWay)
{
    posix_terminal::RawPseudoTerminal terminal;
    const QString path = QString::fromStdString(terminal.Path());
    QSerialPort first;
    first.setPortName(path);
    ASSERT_TRUE(first.open(QIODevice::ReadWrite)) << first.errorString().toStdString();
    const DeviceHolder self{qint64(::getpid()), ownCommand(), true};
    const auto holders = platform::FindDeviceHolders(QFile::encodeName(path));
    EXPECT_EQ(holders, std::vector<DeviceHolder>{self}) << listed(holders);

    platform::TVaComm second;
    platform::VaCommSettings settings;
    settings.PortNum = 1;
    settings.Device = QFile::encodeName(path);
    second.SetSettings(settings);
    try {
        second.Open();
        FAIL() << "the second open succeeded";
    } catch (const platform::EVaCommError &e) {
        ASSERT_NE(e.OpenFailure(), nullptr);
        EXPECT_EQ(platform::ClassifyOpenFailure(*e.OpenFailure()),
                  platform::OpenFailureReason::InUse);
        const std::string expected =
            QStringLiteral("cannot open COM1 (%1): it is in use by another "
                           "program: %2 (PID %3); close that program")
                .arg(path, self.command)
                .arg(self.pid)
                .toStdString();
        EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
        EXPECT_EQ(std::string(e.what()).find("lock"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(second.Active());
}

} // namespace
