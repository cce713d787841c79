#include "serial/board_adapters.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace
{

using Id = std::pair<quint16, quint16>;

// The package's udev rule covers exactly the adapters the permission advice speaks of: each of
// its device lines names a vendor and a product, gives the user at the desk access (uaccess)
// and keeps ModemManager away; the lines before them let only serial ports through; and its
// name sorts before 73-seat-late.rules, which turns the uaccess tag into access.
TEST(BoardRule, CoversTheUsualAdaptersWithAccessAndNoModemProbe)
{
    const QString name = QStringLiteral(METERS_BOARD_RULE);
    EXPECT_LT(QString(name).section(QLatin1Char('/'), -1), QStringLiteral("73-seat-late.rules"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));

    const char *devicePattern =
        R"re(^ATTRS\{idVendor\}=="([0-9a-f]{4})", ATTRS\{idProduct\}=="([0-9a-f]{4})", (.*)$)re";
    const QRegularExpression device(QString::fromLatin1(devicePattern));
    std::set<Id> inRule;
    bool onlySerialPorts = false;
    bool ended = false;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
            continue;
        if (line == QLatin1String(R"(SUBSYSTEM!="tty", GOTO="meters_boards_end")")) {
            onlySerialPorts = true;
            continue;
        }
        if (line == QLatin1String(R"(LABEL="meters_boards_end")")) {
            ended = true;
            continue;
        }
        const QRegularExpressionMatch m = device.match(line);
        if (!m.hasMatch())
            continue;
        EXPECT_TRUE(onlySerialPorts) << line.toStdString();
        EXPECT_FALSE(ended) << line.toStdString();
        QStringList actions = m.captured(3).split(QStringLiteral(", "));
        actions.sort();
        EXPECT_EQ(actions, (QStringList{R"(ENV{ID_MM_DEVICE_IGNORE}="1")", R"(TAG+="uaccess")"}))
            << line.toStdString();
        inRule.insert({quint16(m.captured(1).toUShort(nullptr, 16)),
                       quint16(m.captured(2).toUShort(nullptr, 16))});
    }
    EXPECT_TRUE(ended);

    std::set<Id> usual;
    for (const platform::UsbId &id : platform::UsualBoardAdapters())
        usual.insert({id.vendor, id.product});
    EXPECT_EQ(inRule, usual);
    // The Arduino Uno R3, the CH340, the FTDI FT232R and the CP2102 at least.
    for (const Id &id :
         {Id{0x2341, 0x0043}, Id{0x1a86, 0x7523}, Id{0x0403, 0x6001}, Id{0x10c4, 0xea60}})
        EXPECT_TRUE(inRule.count(id)) << std::hex << id.first << ':' << id.second;
}

} // namespace
